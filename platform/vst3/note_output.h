// The VST 3 event output: the note-on and note-off messages an effect sent
// (vst2::InProcessEffect::OutputMidi, frames in the block) as note events of the output event bus.
#pragma once

#include "platform/vst2/effect_host.h"
#include "platform/vst3/vst3_abi.h"

namespace vst3 {

// Audio thread, real-time safe. Adds the note messages among `count` `events` to `out` in
// their order, on bus 0, with their sample offsets; note IDs are -1 (none), velocities the
// MIDI velocity / 127. Other messages are passed over; so are the rest once the host's list
// refuses one. Returns the number added.
int32_t sendNoteEvents(const vst2::InProcessEffect::OutputMidi* events, int32_t count,
                       IEventList* out);

}  // namespace vst3
