// The effect's delayed output events, silenced while the host bypasses the plug-in: a bypassed
// plug-in is as if it were not there, so it sends nothing, and no note is left hanging across a
// switch. The gate follows the bypass line's setting as the line mixed it, on the sample where
// the line's crossfade begins (the first frame of the block the host switched in), in the
// output's timeline, where the delayed events already are.
//
//   bypass begins at frame s   the events before s go out; at s a note-off for every note
//                              sounding (each on its own channel, velocity 64); from s on
//                              nothing
//   bypass ends at frame s     the events up to s are taken in but not sent; at s a note-on for
//                              every note the events have left sounding (with its velocity);
//                              the events after s go out
//
// While bypassed the gate still follows the note-ons and note-offs that come due (those that
// were waiting in the event delay when the bypass began, and those the effect sends meanwhile),
// so it knows which notes sound when the bypass ends. Every note-on it sends therefore gets its
// note-off: at the next bypass, or from the events as they come. A note-on of velocity 0 is a
// note-off.
//
// Threads: audio thread only; real-time safe (fixed arrays).
#pragma once

#include <cstdint>

#include "platform/format/bypass_line.h"
#include "platform/format/event_delay.h"

namespace format {

class NoteGate {
public:
    using Event = EventDelay::Event;
    // A block's events: those the event delay makes ready, and one note-on or note-off per key
    // of every channel at a switch.
    static constexpr int32_t kCapacity = EventDelay::kCapacity + 16 * 128;
    static constexpr uint8_t kNoteOffVelocity = 64;

    NoteGate() = default;
    NoteGate(const NoteGate&) = delete;
    NoteGate& operator=(const NoteGate&) = delete;

    // After the block's EventDelay::run: `ready` (`count` events, frames from the block's start,
    // in time order) through the gate, by the setting `line` mixed the block of `frames` frames
    // with. Returns how many events go out; read them with events() until the next run.
    int32_t run(const Event* ready, int32_t count, const BypassLine& line, int32_t frames);
    const Event* events() const { return out_; }
    bool closed() const { return closed_; }

private:
    void follow(const Event& e);
    void send(const Event& e);
    // A note-off (on == false) or a note-on for every sounding note, at `frame`.
    void all(bool on, int32_t frame);

    bool closed_ = false;
    uint8_t velocity_[16][128] = {};  // of each sounding note; 0: silent
    Event out_[kCapacity] = {};
    int32_t count_ = 0;
};

}  // namespace format
