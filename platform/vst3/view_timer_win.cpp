// ViewTimer on Windows: a thread timer of the GUI thread (SetTimer without a window), whose
// messages the host's message loop dispatches to timerProc.
#include <windows.h>

#include "platform/vst3/view_timer.h"

namespace vst3 {

namespace {

// The running timers by their system ID; GUI thread only, so no lock.
constexpr int kMaxTimers = 32;
struct Slot {
    UINT_PTR id;
    ViewTimer* timer;
};
Slot gSlots[kMaxTimers] = {};

void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    for (const Slot& slot : gSlots) {
        if (slot.timer != nullptr && slot.id == id) {
            slot.timer->fire();
            return;
        }
    }
}

}  // namespace

bool ViewTimer::start(IPlugFrame*) {
    if (running_) return true;
    Slot* free = nullptr;
    for (Slot& slot : gSlots) {
        if (slot.timer == nullptr) {
            free = &slot;
            break;
        }
    }
    if (free == nullptr) return false;
    const UINT_PTR id = SetTimer(nullptr, 0, kIntervalMs, &timerProc);
    if (id == 0) return false;
    *free = Slot{id, this};
    timerId_ = id;
    running_ = true;
    return true;
}

void ViewTimer::stop() {
    if (!running_) return;
    KillTimer(nullptr, static_cast<UINT_PTR>(timerId_));
    for (Slot& slot : gSlots) {
        if (slot.timer == this) slot = Slot{0, nullptr};
    }
    timerId_ = 0;
    running_ = false;
}

}  // namespace vst3
