// The plug-in's editor as a VST 3 plug-in view: the VST 2 effect's own editor opened into the
// host's window (an X11 window ID on Linux, an HWND on Windows), at its fixed size, idled by a
// ViewTimer. All operations: GUI thread.
#pragma once

#include <atomic>

#include "platform/vst3/view_timer.h"
#include "platform/vst3/vst3_abi.h"

namespace vst3 {

class EffectComponent;

class EditorView final : public IPlugView, private ViewTimer::Client {
public:
    // Holds a reference to `owner` for its whole life. One reference, owned by the caller.
    explicit EditorView(EffectComponent& owner);

    tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    uint32_t VST3_CALL addRef() override;
    uint32_t VST3_CALL release() override;

    // This system's window type only.
    tresult VST3_CALL isPlatformTypeSupported(FIDString type) override;
    // Opens the editor into `parent` and starts the idle timer. kResultFalse for another type,
    // a null parent, a view already attached, or an editor that is open elsewhere.
    tresult VST3_CALL attached(void* parent, FIDString type) override;
    // Stops the timer and closes the editor; kResultFalse when not attached.
    tresult VST3_CALL removed() override;
    tresult VST3_CALL onWheel(float distance) override;
    tresult VST3_CALL onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) override;
    tresult VST3_CALL onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) override;
    // The editor's fixed size; onSize accepts that size only, checkSizeConstraint sets it.
    tresult VST3_CALL getSize(ViewRect* size) override;
    tresult VST3_CALL onSize(ViewRect* newSize) override;
    tresult VST3_CALL onFocus(TBool state) override;
    // The frame is the host's and outlives the attachment; it is not reference counted here.
    tresult VST3_CALL setFrame(IPlugFrame* frame) override;
    tresult VST3_CALL canResize() override;  // kResultFalse
    tresult VST3_CALL checkSizeConstraint(ViewRect* rect) override;

private:
    ~EditorView();
    void onIdle() override;
    bool fixedSize(ViewRect& rect);

    EffectComponent& owner_;
    std::atomic<uint32_t> refs_{1};
    IPlugFrame* frame_ = nullptr;
    ViewTimer timer_;
    bool attached_ = false;
};

}  // namespace vst3
