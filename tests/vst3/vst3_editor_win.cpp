// The editor on Windows: the view in a window of the host, idled only by its own window timer,
// pixel for pixel the VST 2 DLL's editor with the same values, before and after a host change.
#ifdef _WIN32
#include "tests/vst3/vst3_host.h"

#include "tests/common/win32_host_window.h"

namespace vst3check {

static HWND hostWindow(int x, const char* title) {
    return win32host::parentWindow("CantorixVst3TestHost", title, x, 20, 439, 293);
}

// The host's message loop for about `ms`; with `vst2`, the VST 2 editor's idle as well.
static void pump(int ms, Vst2* vst2 = nullptr) {
    win32host::pump(ms, 20, [&] {
        if (vst2) vst2->dispatch(vst2::kEffEditIdle);
    });
}

static std::vector<uint32_t> capture(HWND window) {
    std::vector<uint32_t> p;
    win32host::capture(window, 439, 293, p);
    return p;
}

int checkEditor(const char* bundle, const char* vst2Path) {
    Module module;
    if (!module.load(bundle)) return 1;
    PClassInfo ci{};
    module.factory->getClassInfo(0, &ci);
    Instance in;
    if (!in.create(module.factory, reinterpret_cast<const uint8_t*>(ci.cid))) return 1;
    ComponentHandler handler;
    in.controller->setComponentHandler(&handler);
    IPlugView* view = in.controller->createView(kEditorViewName);
    check(view != nullptr, "a view");
    if (view == nullptr) return 1;
    check(view->isPlatformTypeSupported(kPlatformTypeHwnd) == kResultTrue &&
              view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowId) == kResultFalse,
          "HWND views only");
    ViewRect size{};
    check(view->getSize(&size) == kResultOk && size.right == 439 && size.bottom == 293, "439 by 293");
    HWND a = hostWindow(10, "VST 3");
    check(view->attached(a, kPlatformTypeHwnd) == kResultOk, "attached to the host's window");

    vst2::EntryProc entry = loadVst2(vst2Path);
    if (entry == nullptr) return 1;
    Vst2 v2;
    v2.e = entry(vst2Host);
    v2.dispatch(vst2::kEffOpen);
    HWND b = hostWindow(460, "VST 2");
    check(v2.dispatch(vst2::kEffEditOpen, 0, 0, b) != 0, "the VST 2 editor opens");

    pump(1500, &v2);
    const std::vector<uint32_t> first = capture(GetWindow(a, GW_CHILD));
    check(!first.empty() && first == capture(GetWindow(b, GW_CHILD)), "the panel is the VST 2 panel");

    // A host change: only the view's own timer can bring it to the panel.
    check(in.controller->setParamNormalized(4, 1.0) == kResultOk, "host change");
    v2.e->setParameter(v2.e, 4, 1.0f);
    pump(1000, &v2);
    const std::vector<uint32_t> second = capture(GetWindow(a, GW_CHILD));
    check(second != first, "the host change shows");
    check(second == capture(GetWindow(b, GW_CHILD)), "and equals the VST 2 panel");

    check(view->removed() == kResultOk, "removed");
    pump(100);
    check(GetWindow(a, GW_CHILD) == nullptr, "the editor's window is gone");
    view->release();
    v2.dispatch(vst2::kEffEditClose);
    v2.dispatch(vst2::kEffClose);
    in.controller->setComponentHandler(nullptr);
    DestroyWindow(a);
    DestroyWindow(b);
    return verdict();
}

}  // namespace vst3check
#endif
