// The periodic idle of an open editor view, on the GUI thread: from the host's run loop on
// Linux (a timer registered with the IRunLoop that the view's frame offers), from a window
// timer on Windows. One object per view; GUI thread only.
#pragma once

#include "platform/format/format_rules.h"
#include "platform/vst3/vst3_abi.h"

namespace vst3 {

class ViewTimer {
public:
    // What the timer calls, on the GUI thread.
    class Client {
    public:
        virtual void onIdle() = 0;

    protected:
        ~Client() = default;
    };

    static constexpr unsigned kIntervalMs = format::kEditorIdlePeriodMs;

    explicit ViewTimer(Client& client) : client_(client) {}
    ~ViewTimer() { stop(); }
    ViewTimer(const ViewTimer&) = delete;
    ViewTimer& operator=(const ViewTimer&) = delete;

    // Starts idling; `frame` is the view's frame (may be null: on Linux there is then no run
    // loop and nothing starts). False when no timer could be had.
    bool start(IPlugFrame* frame);
    void stop();
    bool running() const { return running_; }

    // Called by the system's timer.
    void fire() { client_.onIdle(); }

private:
    Client& client_;
    bool running_ = false;
#ifdef _WIN32
    uintptr_t timerId_ = 0;
#else
    class Handler;
    IRunLoop* runLoop_ = nullptr;
    Handler* handler_ = nullptr;
#endif
};

}  // namespace vst3
