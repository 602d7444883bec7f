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

using namespace vst2;

namespace {

intptr_t VST2_CALL hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == kHostVersion ? 2400 : 0;
}

intptr_t dispatch(AEffect* e, int32_t op, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

int fail(const char* what) {
    std::fprintf(stderr, "wine_editor_host: %s (error %lu)\n", what, GetLastError());
    return 1;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

// Messages and idle for about `milliseconds`, as a host's GUI thread does at about 30 Hz.
void run(AEffect* effect, int milliseconds) {
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 33) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        dispatch(effect, kEffEditIdle);
        Sleep(33);
    }
}

bool capture(HWND window, int width, int height, std::vector<uint32_t>& pixels) {
    HDC source = GetDC(window);
    if (source == nullptr) return false;
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = dib != nullptr && bits != nullptr;
    if (ok) {
        HGDIOBJ previous = SelectObject(memory, dib);
        ok = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        pixels.assign(p, p + size_t(width) * size_t(height));
        for (uint32_t& v : pixels) v &= 0xFFFFFFu;
        SelectObject(memory, previous);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return ok;
}

bool writePpm(const char* path, int width, int height, const std::vector<uint32_t>& pixels) {
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixels[size_t(y) * width + x];
            row[size_t(x) * 3] = (v >> 16) & 0xFF;
            row[size_t(x) * 3 + 1] = (v >> 8) & 0xFF;
            row[size_t(x) * 3 + 2] = v & 0xFF;
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wine_editor_host PLUGIN.dll OUT.ppm\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) return fail("the plug-in does not load");
    auto entry = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "main")));
    if (entry == nullptr) return fail("the plug-in exports no main");
    AEffect* effect = entry(&hostCallback);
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

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "CantorixEditorTestHost";
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowA("CantorixEditorTestHost", "Cantorix", style, 20, 20,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return fail("no host window");
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    if (dispatch(effect, kEffEditOpen, 0, 0, window) == 0) return fail("the editor does not open");
    run(effect, 1500);
    HWND editorWindow = GetWindow(window, GW_CHILD);
    if (editorWindow == nullptr) return fail("the editor made no child window");
    RECT client = {};
    GetClientRect(editorWindow, &client);
    if (client.right != width || client.bottom != height) return fail("the editor window has the wrong size");

    std::vector<uint32_t> pixels;
    if (!capture(editorWindow, width, height, pixels)) return fail("the editor window cannot be captured");
    if (!writePpm(argv[2], width, height, pixels)) return fail("the image cannot be written");

    dispatch(effect, kEffEditClose);
    run(effect, 100);
    dispatch(effect, kEffClose);
    DestroyWindow(window);
    std::printf("captured %dx%d\n", width, height);
    return 0;
}
