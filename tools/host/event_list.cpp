// A block's list of MIDI events in the layout a plug-in reads.
#include "tools/host/event_list.h"

#include <cstddef>
#include <cstring>

namespace cantorix::host {

namespace {
constexpr size_t kHeaderWords = offsetof(vst2::VstEvents, events) / sizeof(intptr_t);
static_assert(offsetof(vst2::VstEvents, events) % sizeof(intptr_t) == 0, "pointer array alignment");
}  // namespace

EventList::EventList(size_t capacity) {
    events_.reserve(capacity);
    header_.reserve(kHeaderWords + capacity + 2);
}

void EventList::clear() { events_.clear(); }

void EventList::addMidi(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
    vst2::VstMidiEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = vst2::kEventTypeMidi;
    e.byteSize = sizeof(vst2::VstMidiEvent);
    e.deltaFrames = delta;
    e.midiData[0] = status;
    e.midiData[1] = data1;
    e.midiData[2] = data2;
    events_.push_back(e);
}

vst2::VstEvents* EventList::list() {
    // At least the two pointer slots of the declared layout, so the record is whole.
    header_.assign(kHeaderWords + (events_.size() < 2 ? 2 : events_.size()), 0);
    auto* list = reinterpret_cast<vst2::VstEvents*>(header_.data());
    list->numEvents = static_cast<int32_t>(events_.size());
    list->reserved = 0;
    auto** slots = reinterpret_cast<vst2::VstEvent**>(header_.data() + kHeaderWords);
    for (size_t i = 0; i < events_.size(); ++i) {
        slots[i] = reinterpret_cast<vst2::VstEvent*>(&events_[i]);
    }
    return list;
}

}  // namespace cantorix::host
