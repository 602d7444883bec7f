// Effect MIDI messages to CLAP output events.
#include "platform/clap/note_output.h"

namespace clap {

uint32_t sendMidiEvents(const vst2::InProcessEffect::OutputMidi* events, int32_t count,
                        const OutputEvents* out, uint16_t portIndex) {
    if (out == nullptr || out->tryPush == nullptr) return 0;
    uint32_t pushed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const vst2::InProcessEffect::OutputMidi& m = events[i];
        EventMidi e{};
        e.header = EventHeader{sizeof(EventMidi), static_cast<uint32_t>(m.frame), kCoreEventSpace,
                               kEventMidi, 0};
        e.portIndex = portIndex;
        e.data[0] = m.bytes[0];
        e.data[1] = m.bytes[1];
        e.data[2] = m.bytes[2];
        if (!out->tryPush(out, &e.header)) break;
        ++pushed;
    }
    return pushed;
}

}  // namespace clap
