// Output events delayed by the reported delay, in a ring of fixed size.
#include "platform/format/event_delay.h"

namespace format {

int32_t EventDelay::run(const vst2::InProcessEffect& effect, int32_t frames) {
    if (frames <= 0) return 0;
    const int32_t n = effect.outputEventCount();
    for (int32_t i = 0; i < n; ++i) {
        if (count_ >= kCapacity) continue;  // dropped
        const Event& e = effect.outputEvent(i);
        int64_t at = clock_ + e.frame + delay_;
        // In time order even when the delay has shrunk since the waiting ones were taken.
        if (count_ > 0) {
            const int64_t last = ring_[(head_ + count_ - 1) % kCapacity].at;
            if (at < last) at = last;
        }
        ring_[(head_ + count_) % kCapacity] = Waiting{at, {e.bytes[0], e.bytes[1], e.bytes[2]}};
        ++count_;
    }
    int32_t ready = 0;
    const int64_t end = clock_ + frames;
    while (count_ > 0 && ring_[head_].at < end) {
        const Waiting& w = ring_[head_];
        const int64_t frame = w.at < clock_ ? 0 : w.at - clock_;
        ready_[ready++] = Event{static_cast<int32_t>(frame), {w.bytes[0], w.bytes[1], w.bytes[2]}};
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }
    clock_ = end;
    return ready;
}

}  // namespace format
