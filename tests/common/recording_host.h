// RecordingHost: a VST 2 host callback for tests that records every call a plug-in makes of its
// host and answers the version query. Header-only, so any test binary can use it, including
// those that load a plug-in binary through its exported entry.
//
// Usage:
//   RecordingHost host;                        // becomes the active host while it lives
//   vst2::AEffect* e = entry(&RecordingHost::callback);
//   ... drive e ...
//   EXPECT_EQ(host.count(vst2::kHostAutomate), 1);
//   auto calls = host.calls();                 // copies, in call order
//
// The callback reaches the RecordingHost that e->user points to, if any, else the active one
// (the most recently constructed that is still alive), so several plug-ins can be told apart by
// setting e->user = &host. Calls may come from any thread; recording takes a mutex, which is
// fine for a test host.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/vst2/vst2_abi.h"

struct HostCall {
    vst2::AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

class RecordingHost {
public:
    // Room for this many calls is reserved up front, so that recording them allocates nothing
    // (tests that count allocations of the plug-in see none of the host's).
    explicit RecordingHost(size_t reserved = 1024) : previous(active().exchange(this)) { log.reserve(reserved); }
    ~RecordingHost() {
        RecordingHost* self = this;
        active().compare_exchange_strong(self, previous);
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // The answer to the version query (kHostVersion); 0 makes an entry refuse to create.
    std::atomic<intptr_t> version{2400};
    // The answer to every other opcode.
    std::atomic<intptr_t> answer{1};

    static intptr_t VST2_CALL callback(vst2::AEffect* effect, int32_t opcode, int32_t index,
                                       intptr_t value, void* ptr, float opt) {
        RecordingHost* host = (effect != nullptr && effect->user != nullptr)
                                  ? static_cast<RecordingHost*>(effect->user)
                                  : active().load();
        if (host == nullptr) return 0;
        return host->record({effect, opcode, index, value, ptr, opt});
    }

    std::vector<HostCall> calls() const {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    // Calls with this opcode, in order.
    std::vector<HostCall> calls(int32_t opcode) const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<HostCall> out;
        for (const HostCall& c : log)
            if (c.opcode == opcode) out.push_back(c);
        return out;
    }
    int count(int32_t opcode) const { return static_cast<int>(calls(opcode).size()); }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
    }

private:
    static std::atomic<RecordingHost*>& active() {
        static std::atomic<RecordingHost*> current{nullptr};
        return current;
    }

    intptr_t record(const HostCall& call) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(call);
        }
        return call.opcode == vst2::kHostVersion ? version.load() : answer.load();
    }

    RecordingHost* previous;
    mutable std::mutex mutex;
    std::vector<HostCall> log;
};
