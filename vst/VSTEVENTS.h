// MidiEventQueue: the cursor through which a plug-in walks the MIDI events of the block it is
// processing. It keeps the host's event list without copying it and a position in that list.
//
// Threads: the host's audio thread only (the list arrives through processEvents just before the
// block it belongs to). Every operation is real-time safe: no allocation, constant work per step.
#pragma once

#include <cstdint>

#include "platform/vst2/vst2_abi.h"

class MidiEventQueue {
public:
    // Takes the host's list (not owned, not copied) and positions before its first entry. A null
    // list, or one with a negative count, is taken as an empty list.
    void reset(vst2::VstEvents* list);

    // Moves to the next MIDI entry after the current position and returns true; false when
    // there is none (the position is then past the end). Entries of other types and null
    // entries are passed over.
    bool next();

    // The entry at the current position, or null before the first next() and past the end.
    // After a next() that returned true it is a MIDI entry.
    vst2::VstEvent* current() const;
    // The same entry read as a MIDI event.
    const vst2::VstMidiEvent* currentMidi() const {
        return reinterpret_cast<const vst2::VstMidiEvent*>(current());
    }

    int32_t size() const { return count; }      // entries of the list, 0 without one
    int32_t position() const { return index; }  // -1 before the first, size() past the last

private:
    vst2::VstEvents* events = nullptr;  // the current block's list, or none
    int32_t count = 0;                  // its numEvents, taken once in reset
    int32_t index = 0;                  // -1 <= index <= count; 0 without a list
};
