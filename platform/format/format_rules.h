// The rules every format adaptor applies alike, written once so that no two formats answer the
// same input differently:
//   1. values from outside (host automation, port values, saved state): clamp a finite value,
//      ignore one that is not finite (the parameter keeps its current value)
//   2. incoming MIDI: which byte sequences reach the plug-in, and as what
//   3. block limit: the largest piece the effect is set up for, whatever the host announces
//   4. the editor's idle period, where the adaptor chooses it (host timers)
// Pure functions and constants: any thread, real-time safe.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/vst2/effect_host.h"

namespace format {

// ---- 1. Values -----------------------------------------------------------------------------------

// A normalised value: true with `out` clamped to 0..1 for a finite `value`; false (`out`
// untouched) for one that is not finite, which the caller ignores.
inline bool acceptNormalized(double value, float& out) {
    if (!std::isfinite(value)) return false;
    out = static_cast<float>(value < 0.0 ? 0.0 : value > 1.0 ? 1.0
                                                             : value);
    return true;
}

// A plain value of parameter `info`: true with `out` clamped to its range and, for a stepped or
// toggle parameter, rounded to the nearest whole step (halves away from the minimum); false for
// one that is not finite.
bool acceptPlain(const vst2::ParameterInfo& info, double value, float& out);

// ---- 2. MIDI -------------------------------------------------------------------------------------

// A channel message ready for the effect: status 0x80..0xEF and its data bytes (7 bits each; 0
// where the message has fewer).
struct MidiMessage {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// The bytes of a channel message with `status` (0x80..0xEF), the status byte included: 2 for
// program change and channel pressure, 3 for the others.
inline size_t midiMessageSize(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// The message in `size` bytes of `data`: note off/on, poly pressure, control change, program
// change, channel pressure and pitch bend, each with the data bytes its status needs (1 or 2,
// within `size`; more bytes are passed over). False for everything else: an empty buffer,
// running-status fragments (a first byte below 0x80), system messages (0xF0 and above), a
// message shorter than its status needs, or a data byte with its top bit set.
bool acceptMidi(const uint8_t* data, size_t size, MidiMessage& out);

// A host's event time in frames as a frame of a block of `frames` frames: before 0 is 0, at or
// past the end the last frame.
inline int32_t frameInBlock(int64_t time, int32_t frames) {
    if (time < 0 || frames <= 0) return 0;
    return time >= frames ? frames - 1 : static_cast<int32_t>(time);
}

// ---- 3. Blocks -----------------------------------------------------------------------------------

// The effect's block size until a host says otherwise, and the largest it is ever set up for:
// longer host blocks run in pieces (the in-process host cuts them), so a huge announcement
// costs no huge allocation.
constexpr int32_t kOpeningBlock = 1024;
constexpr int32_t kMaxEffectBlock = 8192;
// The block size the effect is set up for when the host announces `hostMaximum` frames (0 or
// less: the host said nothing).
inline int32_t effectBlock(int64_t hostMaximum) {
    if (hostMaximum <= 0) return kOpeningBlock;
    return hostMaximum < kMaxEffectBlock ? static_cast<int32_t>(hostMaximum) : kMaxEffectBlock;
}
// A sample rate a format may set up the effect for: finite, above 0 and at most 1 GHz.
inline bool acceptRate(double rate) { return std::isfinite(rate) && rate > 0.0 && rate <= 1.0e9; }

// ---- 4. Editor -----------------------------------------------------------------------------------

// How often the adaptor idles an open editor when it asks the host (or the system) for a timer.
constexpr uint32_t kEditorIdlePeriodMs = 20;

}  // namespace format
