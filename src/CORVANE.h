// PitchCorrector: the pitch-corrector plug-in without an editor. It owns one VoiceCorrector
// engine, turns the 35 parameters into the engine's named values, resolves the active scale,
// runs the engine over a mono mix of each block split at the MIDI events of its channel, and
// writes the corrected signal to both outputs.
//
// Threads
//   - The engine is touched only by the audio thread, inside processBlock (and by the
//     constructor and destructor). Nothing on the audio path waits on a lock or allocates.
//   - setParameter may come from any thread. It stores the normalised value in the current
//     program (the base keeps it in an atomic) and marks the parameter pending; the audio
//     thread routes pending parameters to the engine before each engine run of a block, reading
//     the values back from the program at that moment, so the engine always ends in the state
//     of the last values stored. A parameter changed by MIDI inside a block is routed before the
//     next engine run, that is at the event's position.
//   - setSampleRate and resume hand their work to the audio thread the same way (a requested
//     rate and a reset request); it is carried out at the start of the next block.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "VOCO.h"
#include "par_enum.h"
#include "vst/pluginbase.h"

// Parameters changed since the audio thread last routed them, one bit per parameter index.
// Any thread marks; only the audio thread takes.
class PendingParameters {
public:
    static_assert(kNumCorrectorParams <= 64, "one bit per parameter");

    void mark(int index) { bits.fetch_or(uint64_t{1} << index, std::memory_order_acq_rel); }
    void markAll() { bits.store((uint64_t{1} << kNumCorrectorParams) - 1, std::memory_order_release); }
    // The marked set, cleared; 0 at the cost of one load when nothing is pending.
    uint64_t take() {
        if (bits.load(std::memory_order_acquire) == 0) return 0;
        return bits.exchange(0, std::memory_order_acq_rel);
    }

private:
    std::atomic<uint64_t> bits{0};
};

class PitchCorrector : public PluginBase {
public:
    // Any thread (the host's, while nothing else uses the plug-in).
    explicit PitchCorrector(vst2::HostCallback audioMaster);
    ~PitchCorrector() override;

    // Any thread, real-time safe: stores the value and marks it for routing.
    void setParameter(int32_t index, float value) override;
    // Any thread, real-time safe. Rates that are not finite or lie outside
    // kMinSampleRate..kMaxSampleRate are refused and the previous rate stays.
    void setSampleRate(float rate) override;
    // Any thread: asks the host for MIDI, and requests an engine reset for the next block.
    void resume() override;

    static constexpr float kMinSampleRate = 8000.0f;
    static constexpr float kMaxSampleRate = 384000.0f;
    // The mono buffer holds this many frames; longer blocks are processed in pieces of it.
    static constexpr int kMaxPiece = 4096;

protected:
    // Audio thread, real-time safe.
    void processBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing) override;

    // Audio thread: carries out a requested sample-rate change and reset (idempotent).
    void applyHostRequests();
    // Audio thread: routes every pending parameter to the engine, in index order.
    void applyPendingParameters();
    // Audio thread: sends the engine what parameter index asks for (the routing table). Returns
    // true when the active scale must be resolved again afterwards.
    virtual bool routeParameter(int index);
    // Audio thread: a new sample rate was passed to the engine.
    virtual void sampleRateApplied(float rate) { (void)rate; }
    // Audio thread: the engine was reset (at the start of a block).
    virtual void engineWasReset() {}
    // Audio thread: resolves the active scale and sends it to the engine.
    void applyScale();

    // Audio thread: moves the queue to the next MIDI event of the block that concerns the
    // plug-in and writes its frame position (any value the host sent, negative ones included);
    // false, with position -1, when there is none. handleMidiEvent acts on that event.
    bool nextMidiEvent(int& position);
    void handleMidiEvent();

    // The plain value of a parameter in the current program; every plain value of this plug-in
    // is a whole number.
    int plainInt(int index) const { return static_cast<int>(plainValue(index)); }

    VoiceCorrector* engine = nullptr;
    bool midiMode = false;
    int midiChannel = 1;
    int midiNote = -1;
    std::vector<float> monoBuffer;
    float defaultCorrSmooth = 0.0f;

    float engineRate = 44100.0f;  // audio thread: the rate the engine runs at
    std::atomic<float> requestedRate{44100.0f};
    std::atomic<bool> resetRequested{false};
    PendingParameters pending;
    int engineRunFrame = 0;  // audio thread: the block frame of the engine run in progress

private:
    void runEngine(int offset, int count);
    int pieceStart = 0;  // the block frame of the piece in the mono buffer
};
