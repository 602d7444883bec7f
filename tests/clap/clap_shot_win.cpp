// A 64-bit Windows CLAP host for the editor: loads a .clap by its entry as a Windows host does,
// embeds the plug-in's editor into a top-level window of its own through the gui extension
// (win32), runs the message loop and the host timers (about 30 Hz) for a while, and writes what
// the editor's window shows as a PPM image.
//
//   clap_shot_win PLUGIN.clap OUT.ppm
//
// Exit status 0 when the editor was embedded and captured; a one-line message otherwise.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/clap/clap_host.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "clap_shot_win: %s (error %lu)\n", what, GetLastError());
    return 1;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

void run(claptest::TestHost& host, int milliseconds) {
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 33) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        host.fireTimers();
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
            const uint32_t v = pixels[size_t(y) * size_t(width) + size_t(x)];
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
        std::fprintf(stderr, "usage: clap_shot_win PLUGIN.clap OUT.ppm\n");
        return 2;
    }
    claptest::ClapModule module;
    if (!module.load(argv[1])) {
        std::fprintf(stderr, "clap_shot_win: %s\n", module.error().c_str());
        return 1;
    }
    claptest::TestHost host;
    if (!host.create(module)) return fail("the plug-in could not be created");
    const clap::Plugin* plugin = host.plugin();
    const auto* gui = host.extension<clap::PluginGui>(clap::kExtGui);
    if (gui == nullptr) return fail("no gui extension");
    const char* api = nullptr;
    bool floating = true;
    if (!gui->getPreferredApi(plugin, &api, &floating) || std::strcmp(api, clap::kWindowApiWin32) != 0 ||
        floating)
        return fail("the preferred window system is not embedded win32");
    if (gui->isApiSupported(plugin, clap::kWindowApiX11, false)) return fail("x11 offered on Windows");
    if (!gui->create(plugin, clap::kWindowApiWin32, false)) return fail("the gui was not created");
    uint32_t width = 0, height = 0;
    if (!gui->getSize(plugin, &width, &height)) return fail("no editor size");

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "CantorixClapTestHost";
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame = {0, 0, LONG(width), LONG(height)};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowA("CantorixClapTestHost", "Cantorix", style, 20, 20,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return fail("no host window");
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    clap::Window parent{clap::kWindowApiWin32, {}};
    parent.win32 = window;
    if (!gui->setParent(plugin, &parent) || !gui->show(plugin)) return fail("the editor was not embedded");
    run(host, 1500);
    HWND editorWindow = GetWindow(window, GW_CHILD);
    if (editorWindow == nullptr) return fail("the editor made no child window");
    RECT client = {};
    GetClientRect(editorWindow, &client);
    if (client.right != LONG(width) || client.bottom != LONG(height))
        return fail("the editor window has the wrong size");

    std::vector<uint32_t> pixels;
    if (!capture(editorWindow, int(width), int(height), pixels)) return fail("the editor window cannot be captured");
    if (!writePpm(argv[2], int(width), int(height), pixels)) return fail("the image cannot be written");

    gui->destroy(plugin);
    run(host, 100);
    if (!host.timers.empty()) return fail("the editor's timer outlived it");
    host.destroy();
    DestroyWindow(window);
    std::printf("captured %ux%u\n", width, height);
    return 0;
}
