// The effect's output events, delayed by the delay the format reports to the host. A host that
// compensates a plug-in's delay moves everything the plug-in puts out (audio and events) earlier
// by it; an event the effect sends at the input sample where it happened (a note it heard) must
// therefore leave that much later to land on that sample in the host's timeline.
//
// Events due beyond the current block wait, in order, for the blocks that hold them.
//
// Threads: setDelay on the main thread while not processing; run on the audio thread, real-time
// safe (fixed arrays, no allocation).
#pragma once

#include <cstdint>

#include "platform/vst2/effect_host.h"

namespace format {

class EventDelay {
public:
    using Event = vst2::InProcessEffect::OutputMidi;
    // Events waiting at once; more are dropped. One process call brings at most
    // InProcessEffect::kMaxOutputEvents, and those of earlier calls wait at most the delay.
    static constexpr int32_t kCapacity = 1024;

    EventDelay() = default;
    EventDelay(const EventDelay&) = delete;
    EventDelay& operator=(const EventDelay&) = delete;

    // The delay in frames (negative counts as 0). Waiting events keep their times.
    void setDelay(int32_t frames) { delay_ = frames > 0 ? frames : 0; }
    int32_t delay() const { return delay_; }

    // After effect.process(frames): takes that call's output events, each `delay` frames later,
    // and makes ready the events due in this block (frames from its start, in time order).
    // Returns how many are ready; read them with ready(i) until the next run.
    int32_t run(const vst2::InProcessEffect& effect, int32_t frames);
    const Event& ready(int32_t index) const { return ready_[index]; }
    const Event* readyEvents() const { return ready_; }
    int32_t waiting() const { return count_; }

private:
    struct Waiting {
        int64_t at;  // the frame of the host's timeline (from the first run)
        uint8_t bytes[3];
    };

    int32_t delay_ = 0;
    int64_t clock_ = 0;  // the first frame of the next block
    Waiting ring_[kCapacity] = {};
    int32_t head_ = 0;
    int32_t count_ = 0;
    Event ready_[kCapacity] = {};
};

}  // namespace format
