// A block's list of MIDI events in the layout a plug-in reads (VstEvents with its pointer array),
// kept in storage that stays valid until the list is cleared for the next block.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace cantorix::host {

class EventList {
public:
    // Reserves room for `capacity` events so that filling a block does not allocate.
    explicit EventList(size_t capacity = 256);

    void clear();
    // Adds a short MIDI message (status, data 1, data 2) at frame `delta` of the block.
    void addMidi(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2);
    size_t size() const { return events_.size(); }
    bool empty() const { return events_.empty(); }

    // The list to hand to effProcessEvents; valid until the next clear() or addMidi().
    vst2::VstEvents* list();

private:
    std::vector<vst2::VstMidiEvent> events_;
    std::vector<intptr_t> header_;  // VstEvents header followed by numEvents pointers
};

}  // namespace cantorix::host
