// Effect output events into an LV2 atom sequence.
#include "platform/lv2/lv2_midi_out.h"

#include <cstring>

#include "platform/format/format_rules.h"

namespace lv2 {

int32_t writeMidiOutput(LV2_Atom_Sequence* seq, const vst2::InProcessEffect::OutputMidi* events,
                        int32_t count, const MidiOutputUrids& urids) {
    const uint32_t capacity = seq->atom.size;
    if (capacity < sizeof(LV2_Atom_Sequence_Body)) {
        seq->atom.size = 0;
        seq->atom.type = 0;
        return 0;
    }
    seq->atom.type = urids.sequence;
    seq->body.unit = 0;  // frames
    seq->body.pad = 0;
    uint32_t used = sizeof(LV2_Atom_Sequence_Body);
    // The events follow the body's header; the host's buffer holds `capacity` bytes of body.
    uint8_t* out = reinterpret_cast<uint8_t*>(seq) + sizeof(LV2_Atom_Sequence);
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const vst2::InProcessEffect::OutputMidi& m = events[i];
        const auto size = static_cast<uint32_t>(format::midiMessageSize(m.bytes[0]));
        const uint32_t need = uint32_t(sizeof(LV2_Atom_Event)) + 8u;  // 3 bytes padded to 8
        if (capacity - used < need) break;
        LV2_Atom_Event ev{};
        ev.time.frames = m.frame;
        ev.body.size = size;
        ev.body.type = urids.midiEvent;
        uint8_t record[sizeof ev + 8] = {};
        std::memcpy(record, &ev, sizeof ev);
        std::memcpy(record + sizeof ev, m.bytes, size);
        std::memcpy(out + (used - sizeof(LV2_Atom_Sequence_Body)), record, sizeof record);
        used += need;
        ++written;
    }
    seq->atom.size = used;
    return written;
}

}  // namespace lv2
