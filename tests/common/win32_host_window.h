// The host's side of an editor embedded in Win32, for the Windows test hosts run under Wine: a
// shown top-level window whose client area is the editor's size, the host's message loop with
// its idle or timers, the embedded window's pixels, and a PPM file of them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace win32host {

inline LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

// A shown top-level window at (x, y) with a client area of width x height, of the window class
// `className` (registered at its first use); nullptr when it cannot be made.
inline HWND parentWindow(const char* className, const char* title, int x, int y, int width,
                         int height) {
    WNDCLASSA windowClass = {};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), className, &windowClass)) {
        windowClass.lpfnWndProc = plainWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = className;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassA(&windowClass);
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame = {0, 0, LONG(width), LONG(height)};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowA(className, title, style, x, y, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

// The host's message loop for about `milliseconds`: the waiting messages dispatched, then
// `tick()` (the editor's idle or the host's timers), every `periodMs`.
template <typename Tick>
void pump(int milliseconds, int periodMs, Tick tick) {
    for (int elapsed = 0; elapsed < milliseconds; elapsed += periodMs) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        tick();
        Sleep(DWORD(periodMs));
    }
}

// The top-left width x height pixels of `window` as 0x00RRGGBB, row by row.
inline bool capture(HWND window, int width, int height, std::vector<uint32_t>& pixels) {
    if (window == nullptr) return false;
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

// The pixels (0x00RRGGBB, row by row) as a binary PPM file.
inline bool writePpm(const char* path, int width, int height, const std::vector<uint32_t>& pixels) {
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

}  // namespace win32host
