// ViewTimer on Linux: a timer handler registered with the host's run loop.
#include <atomic>

#include "platform/vst3/view_timer.h"

namespace vst3 {

// The handler the run loop holds. Reference counted, since the host may keep it a little longer
// than the view; `owner` is cleared when the view stops the timer.
class ViewTimer::Handler final : public ITimerHandler {
public:
    explicit Handler(ViewTimer* owner) : owner_(owner) {}

    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        if (obj == nullptr) return kInvalidArgument;
        if (sameUid(id, iid::FUnknown) || sameUid(id, iid::ITimerHandler)) {
            addRef();
            *obj = static_cast<ITimerHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t VST3_CALL addRef() override { return ++refs_; }
    uint32_t VST3_CALL release() override {
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // GUI thread (the host's run loop).
    void VST3_CALL onTimer() override {
        if (owner_ != nullptr) owner_->fire();
    }
    void detach() { owner_ = nullptr; }

private:
    ~Handler() = default;
    ViewTimer* owner_;
    std::atomic<uint32_t> refs_{1};
};

bool ViewTimer::start(IPlugFrame* frame) {
    if (running_) return true;
    if (frame == nullptr) return false;
    void* loop = nullptr;
    if (frame->queryInterface(reinterpret_cast<const char*>(iid::IRunLoop.bytes), &loop) !=
            kResultOk ||
        loop == nullptr) {
        return false;
    }
    runLoop_ = static_cast<IRunLoop*>(loop);
    handler_ = new Handler(this);
    if (runLoop_->registerTimer(handler_, kIntervalMs) != kResultOk) {
        handler_->detach();
        handler_->release();
        handler_ = nullptr;
        runLoop_->release();
        runLoop_ = nullptr;
        return false;
    }
    running_ = true;
    return true;
}

void ViewTimer::stop() {
    if (!running_) return;
    runLoop_->unregisterTimer(handler_);
    handler_->detach();
    handler_->release();
    handler_ = nullptr;
    runLoop_->release();
    runLoop_ = nullptr;
    running_ = false;
}

}  // namespace vst3
