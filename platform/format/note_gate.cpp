// The delayed output events, silenced while bypassed, with every note ended and restarted.
#include "platform/format/note_gate.h"

namespace format {

int32_t NoteGate::run(const Event* ready, int32_t count, const BypassLine& line, int32_t frames) {
    count_ = 0;
    if (frames <= 0) return 0;
    int32_t i = 0;
    if (line.engaged() != closed_) {
        // A switch the gate has not followed yet: where the line made it, or the block's start
        // when it was made outside the block (a reset).
        const int32_t within = line.switchedWithin(frames);
        const int32_t at = within < 0 ? 0 : within;
        if (!closed_) {
            for (; i < count && ready[i].frame < at; ++i) send(ready[i]);
            all(false, at);
        } else {
            for (; i < count && ready[i].frame <= at; ++i) follow(ready[i]);
            all(true, at);
        }
        closed_ = !closed_;
    }
    for (; i < count; ++i) {
        if (closed_) follow(ready[i]);
        else send(ready[i]);
    }
    return count_;
}

void NoteGate::follow(const Event& e) {
    const uint8_t kind = e.bytes[0] & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    const uint8_t note = e.bytes[1] & 0x7F;
    velocity_[e.bytes[0] & 0x0F][note] = kind == 0x90 ? e.bytes[2] : 0;
}

void NoteGate::send(const Event& e) {
    follow(e);
    if (count_ < kCapacity) out_[count_++] = e;
}

void NoteGate::all(bool on, int32_t frame) {
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            const uint8_t velocity = velocity_[channel][note];
            if (velocity == 0 || count_ >= kCapacity) continue;
            const auto status = static_cast<uint8_t>((on ? 0x90 : 0x80) | channel);
            const uint8_t v = on ? velocity : kNoteOffVelocity;
            out_[count_++] = Event{frame, {status, static_cast<uint8_t>(note), v}};
        }
    }
}

}  // namespace format
