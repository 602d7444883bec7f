// A 32-bit Windows test host for the editor: loads a plug-in DLL through its exported `main` as a
// Windows host does, opens its editor into a top-level window of its own, runs the message loop
// and the editor's idle for a while, and writes what the editor's window shows as a PPM image.
//
//   wine_editor_host PLUGIN.dll OUT.ppm
//
// Exit status 0 when the editor opened and was captured; a one-line message otherwise.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tests/common/vst2_loader.h"
#include "tests/common/win32_host_window.h"

using namespace vst2;

namespace {

intptr_t dispatch(AEffect* e, int32_t op, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

int fail(const char* what) {
    std::fprintf(stderr, "wine_editor_host: %s (error %lu)\n", what, GetLastError());
    return 1;
}

// Messages and idle for about `milliseconds`, as a host's GUI thread does at about 30 Hz.
void run(AEffect* effect, int milliseconds) {
    win32host::pump(milliseconds, 33, [&] { dispatch(effect, kEffEditIdle); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wine_editor_host PLUGIN.dll OUT.ppm\n");
        return 2;
    }
    const vst2test::Vst2Library library = vst2test::openVst2(argv[1]);
    if (library.handle == nullptr) return fail("the plug-in does not load");
    if (library.entry == nullptr) return fail("the plug-in exports no main");
    AEffect* effect = library.entry(&vst2test::versionHost);
    if (effect == nullptr || effect->magic != kEffectMagic) return fail("main gave no effect");
    if (!(effect->flags & kEffectFlagHasEditor)) return fail("the effect has no editor");
    dispatch(effect, kEffOpen);
    dispatch(effect, kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effect, kEffMainsChanged, 0, 1);

    ERect* rect = nullptr;
    if (dispatch(effect, kEffEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        return fail("no editor rectangle");
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;

    HWND window = win32host::parentWindow("CantorixEditorTestHost", "Cantorix", 20, 20, width, height);
    if (window == nullptr) return fail("no host window");

    if (dispatch(effect, kEffEditOpen, 0, 0, window) == 0) return fail("the editor does not open");
    run(effect, 1500);
    HWND editorWindow = GetWindow(window, GW_CHILD);
    if (editorWindow == nullptr) return fail("the editor made no child window");
    RECT client = {};
    GetClientRect(editorWindow, &client);
    if (client.right != width || client.bottom != height) return fail("the editor window has the wrong size");

    std::vector<uint32_t> pixels;
    if (!win32host::capture(editorWindow, width, height, pixels)) return fail("the editor window cannot be captured");
    if (!win32host::writePpm(argv[2], width, height, pixels)) return fail("the image cannot be written");

    dispatch(effect, kEffEditClose);
    run(effect, 100);
    dispatch(effect, kEffClose);
    DestroyWindow(window);
    std::printf("captured %dx%d\n", width, height);
    return 0;
}
