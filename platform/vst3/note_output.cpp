// Effect note messages to VST 3 output events.
#include "platform/vst3/note_output.h"

#include <cstring>

namespace vst3 {

int32_t sendNoteEvents(const vst2::InProcessEffect::OutputMidi* events, int32_t count,
                       IEventList* out) {
    if (out == nullptr) return 0;
    int32_t added = 0;
    for (int32_t i = 0; i < count; ++i) {
        const vst2::InProcessEffect::OutputMidi& m = events[i];
        const uint8_t kind = m.bytes[0] & 0xF0;
        const auto channel = static_cast<int16_t>(m.bytes[0] & 0x0F);
        const auto pitch = static_cast<int16_t>(m.bytes[1]);
        const float velocity = static_cast<float>(m.bytes[2]) / 127.0f;
        Event e;
        std::memset(&e, 0, sizeof e);
        e.busIndex = 0;
        e.sampleOffset = m.frame;
        if (kind == 0x90 && m.bytes[2] > 0) {
            e.type = kNoteOnEvent;
            e.noteOn = NoteOnEvent{channel, pitch, 0.0f, velocity, 0, -1};
        } else if (kind == 0x80 || kind == 0x90) {  // a note-on of velocity 0 ends the note
            e.type = kNoteOffEvent;
            e.noteOff = NoteOffEvent{channel, pitch, kind == 0x80 ? velocity : 0.0f, -1, 0.0f};
        } else {
            continue;
        }
        if (out->addEvent(e) != kResultOk) break;
        ++added;
    }
    return added;
}

}  // namespace vst3
