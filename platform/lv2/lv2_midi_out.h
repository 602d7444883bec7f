// The LV2 MIDI output: an effect's output events (vst2::InProcessEffect::OutputMidi, frames in
// the block) written into the atom sequence of an output port, as midi:MidiEvent atoms with
// frame time stamps.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "platform/vst2/effect_host.h"

namespace lv2 {

struct MidiOutputUrids {
    LV2_URID sequence;
    LV2_URID midiEvent;
};

// Audio thread, real-time safe. The host gives the port's capacity (bytes after the atom
// header) in seq->atom.size before the run; this replaces the buffer's content by a sequence of
// the events, in frame order, as many as the capacity holds (the rest are passed over: a partial
// event is never written). A capacity too small for the sequence's own body leaves a null atom
// (type and size 0). Returns the number of events written.
int32_t writeMidiOutput(LV2_Atom_Sequence* seq, const vst2::InProcessEffect::OutputMidi* events,
                        int32_t count, const MidiOutputUrids& urids);

}  // namespace lv2
