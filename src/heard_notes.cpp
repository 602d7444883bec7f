// HeardNotes: note-on and note-off events from the tracker's reports.
#include "heard_notes.h"

#include <cmath>

void HeardNotes::report(int32_t frame, float pitch, int channel) {
    int note = -1;
    if (pitch > 0.0f) {  // NaN fails too
        // The display's rounding: a pitch half-way between two notes belongs to the upper one.
        const float nearest = std::floor(pitch + 0.5f);
        if (nearest <= 127.0f) note = static_cast<int>(nearest);
    }
    if (note == sounding_) return;
    // A note-on needs room for itself and its note-off; a note that cannot change for want of
    // room sounds on (it ends when the voice does, which always has room).
    const int32_t room = kCapacity - count_;
    if (note >= 0 && room < (sounding_ >= 0 ? 3 : 2)) return;
    stop(frame);
    if (note < 0) return;
    soundingChannel_ = static_cast<uint8_t>((channel < 1 ? 1 : channel > 16 ? 16
                                                                            : channel) -
                                            1);
    sounding_ = note;
    push(frame, static_cast<uint8_t>(0x90 | soundingChannel_), note, kVelocity);
}

void HeardNotes::stop(int32_t frame) {
    if (sounding_ < 0) return;
    push(frame, static_cast<uint8_t>(0x80 | soundingChannel_), sounding_, kNoteOffVelocity);
    sounding_ = -1;
}

void HeardNotes::push(int32_t frame, uint8_t status, int note, uint8_t velocity) {
    if (count_ >= kCapacity) return;  // cannot happen for a note-off (see report)
    events_[count_++] = Event{frame, status, static_cast<uint8_t>(note), velocity};
}
