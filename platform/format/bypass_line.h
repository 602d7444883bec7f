// Bypass as hosts expect it of VST 3, CLAP and LV2: when bypassed, the plug-in's input comes out
// delayed by the plug-in's reported delay (so a host's delay compensation keeps it in time and
// toggling moves nothing), and every switch is a short linear crossfade between the processed
// and the delayed input (no click). The effect keeps running underneath, so its state is current
// when the bypass ends; its output events are silenced meanwhile by a NoteGate (note_gate.h),
// which follows where the line switched.
//
// It sits between the in-process host and the effect, on every piece the host runs
// (vst2::PieceFilter): the piece's input is kept in a delay line before the effect writes its
// output (input and output may be the same buffers), and the output is mixed after. While not
// bypassed and not fading the output is left exactly as the effect wrote it.
//
// Threads: setup and reset on the main thread while not processing (setup allocates); setBypassed
// and bypassed on any thread; the filter calls on the audio thread, real-time safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/vst2/effect_host.h"

namespace format {

// The crossfade's length in seconds.
constexpr double kBypassFadeSeconds = 0.010;
// The bypass parameter where a format lists it beside the plug-in's own: its ID (far above any
// plug-in's parameter indices and VST 3's hidden MIDI parameters) and its name.
constexpr uint32_t kBypassParameterId = 0x20000;
constexpr const char* kBypassName = "Bypass";

class BypassLine final : public vst2::PieceFilter {
public:
    BypassLine() = default;
    BypassLine(const BypassLine&) = delete;
    BypassLine& operator=(const BypassLine&) = delete;

    // Allocates a line of `delay` frames for `inputs` channels, for pieces of at most `maxPiece`
    // frames, with a crossfade of kBypassFadeSeconds at `sampleRate` (at least 1 frame). False
    // (and the line passes the effect's output unchanged) when a number is out of range or the
    // memory cannot be had. Clears the line as reset() does.
    bool setup(int32_t inputs, int32_t outputs, int32_t delay, int32_t maxPiece,
               double sampleRate);
    // The line empty (silence) and the crossfade ended at the current setting.
    void reset();

    void setBypassed(bool on) { target_.store(on, std::memory_order_relaxed); }
    bool bypassed() const { return target_.load(std::memory_order_relaxed); }

    int32_t delay() const { return delay_; }
    int32_t fadeFrames() const { return fade_; }

    // Audio thread, after the pieces of a block: the setting the line mixed the last piece with
    // (false while it cannot serve), and where that setting took effect, in frames from the start
    // of the last `frames` frames it ran (the block), or -1 when it did not change in them. The
    // switch's first frame is the crossfade's first frame. Of several switches inside one block
    // (another thread toggling while the block runs) the last one counts. After reset(), the
    // setting reset() found takes effect on the next piece's first frame.
    bool engaged() const { return engaged_; }
    int32_t switchedWithin(int32_t frames) const;

    void beforePiece(const float* const* inputs, int32_t frames) override;
    void afterPiece(float* const* outputs, int32_t frames) override;

private:
    int32_t inputs_ = 0;
    int32_t outputs_ = 0;
    int32_t delay_ = 0;
    int32_t size_ = 0;  // frames of the ring per channel: delay + the largest piece
    int32_t fade_ = 1;
    std::unique_ptr<float[]> ring_;  // inputs_ rings of size_ frames
    int32_t write_ = 0;              // where the next piece's first frame goes
    int32_t pieceStart_ = 0;         // where the current piece's first frame went
    int32_t position_ = 0;           // 0 (processed) .. fade_ (delayed input): the mix
    bool engaged_ = false;           // the setting of the last piece mixed
    int64_t ran_ = 0;                // frames mixed so far
    int64_t switchedAt_ = -1;        // the value of ran_ where engaged_ last changed
    std::atomic<bool> target_{false};
};

}  // namespace format
