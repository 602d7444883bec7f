// MidiEventQueue: walking a host's event list entry by entry.
#include "vst/VSTEVENTS.h"

void MidiEventQueue::reset(vst2::VstEvents* list) {
    if (list == nullptr || list->numEvents < 0) {
        events = nullptr;
        count = 0;
        index = 0;
        return;
    }
    events = list;
    count = list->numEvents;
    index = -1;
}

bool MidiEventQueue::next() {
    if (index >= count) return false;
    for (;;) {
        ++index;
        if (index >= count) return false;
        const vst2::VstEvent* entry = vst2::eventAt(events, index);
        if (entry != nullptr && entry->type == vst2::kEventTypeMidi) return true;
    }
}

vst2::VstEvent* MidiEventQueue::current() const {
    if (events == nullptr || index < 0 || index >= count) return nullptr;
    return vst2::eventAt(events, index);
}
