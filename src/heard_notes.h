// HeardNotes: the notes of the voice as MIDI, for formats that have an event output. The note is
// the one the input-pitch display names: the nearest whole note of the tracked pitch in the
// calibrated tuning, no note while the tracker hears no voice. It is decided at each of the
// tracker's reports (the only samples at which the tracked pitch or the voicing changes), so an
// event lands on the sample where the tracker's pitch entered the new note, whatever the host's
// block size.
//
//   voice starts on note n      note-on n
//   pitch moves to note m       note-off n, note-on m (same sample)
//   voice stops / reset         note-off n
//
// A note-on goes out on the MIDI channel in force when it starts; its note-off on the same
// channel, even when the channel has changed since, so no note is left hanging.
//
// Audio thread only; real-time safe: the events of one block go into a fixed array.
#pragma once

#include <cstdint>

class HeardNotes {
public:
    struct Event {
        int32_t frame;   // within the block
        uint8_t status;  // 0x90 or 0x80 with the channel
        uint8_t note;
        uint8_t velocity;
    };

    // Events one block can hold. A note-on is only queued with room left for its note-off, so
    // a full block drops note changes (the sounding note goes on), never a note-off.
    static constexpr int32_t kCapacity = 256;
    static constexpr uint8_t kVelocity = 100;
    static constexpr uint8_t kNoteOffVelocity = 64;

    // Forgets the previous block's events (the sounding note stays).
    void beginBlock() { count_ = 0; }
    // A tracker report at `frame` of the block: `pitch` is the calibrated note number (0 or less,
    // or not a number: no pitch), `channel` the MIDI channel 1..16 for a note that starts here.
    void report(int32_t frame, float pitch, int channel);
    // Ends the sounding note at `frame` (the engine was reset).
    void stop(int32_t frame);

    int32_t count() const { return count_; }
    const Event& event(int32_t index) const { return events_[index]; }
    // The note sounding now, or -1.
    int sounding() const { return sounding_; }

private:
    void push(int32_t frame, uint8_t status, int note, uint8_t velocity);

    int sounding_ = -1;
    uint8_t soundingChannel_ = 0;  // 0..15
    int32_t count_ = 0;
    Event events_[kCapacity] = {};
};
