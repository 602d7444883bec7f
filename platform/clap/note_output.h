// The CLAP note output: the MIDI messages an effect sent (vst2::InProcessEffect::OutputMidi,
// frames in the block) as MIDI events of an output note port.
#pragma once

#include <cstdint>

#include "platform/clap/clap_abi.h"
#include "platform/vst2/effect_host.h"

namespace clap {

// Audio thread, real-time safe. Pushes `count` `events` to `out` in their order, on note port
// `portIndex`; stops at the first one the host's list refuses. Returns
// the number pushed.
uint32_t sendMidiEvents(const vst2::InProcessEffect::OutputMidi* events, int32_t count,
                        const OutputEvents* out, uint16_t portIndex);

}  // namespace clap
