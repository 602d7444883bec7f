// The Win32 backend and bitmap resources, checked as a Windows program (run under Wine by the
// Linux build's tests, see win32_check.sh). It prints one line per check:
//   bitmap N WIDTH HEIGHT HASH   each editor bitmap loaded from this program's resources
//   backend NAME                 the backend a frame with a parent window gets ("win32")
//   pixels match|differ N        the child window's pixels read back against the frame's buffer
//   click ok|failed              a button click posted to the child window reaches the control
//   keys ok|failed               typed characters and a keypad digit reach a text field
// and exits with 0 only when every check passed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gui/gui.h"
#include "platform/gui/win32_backend.h"


namespace {

uint32_t fnv1a(const uint32_t* pixels, size_t count) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (pixels[i] >> (8 * b)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}

void pump() {
    MSG msg;
    for (int round = 0; round < 20; ++round) {
        // Without TranslateMessage: each posted key message arrives as posted.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(5);
    }
}

struct Listener : CControlListener {
    int calls = 0;
    void valueChanged(CDrawContext*, CControl*) override { ++calls; }
};

}  // namespace

int main() {
    HINSTANCE module = GetModuleHandleA(nullptr);
    setGuiModuleHandle(module);
    bool ok = true;

    const int numbers[] = {128, 129, 130, 131, 132, 135, 136, 137, 138, 139, 140, 141, 142, 143};
    for (int n : numbers) {
        CBitmap* bitmap = new CBitmap(n);
        const size_t count = size_t(bitmap->getWidth()) * size_t(bitmap->getHeight());
        std::printf("bitmap %d %d %d %08x\n", n, bitmap->getWidth(), bitmap->getHeight(),
                    count ? fnv1a(bitmap->getPixels(), count) : 0u);
        ok = ok && bitmap->isLoaded();
        bitmap->forget();
    }

    // A host's window, and the editor's frame inside it.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = module;
    wc.lpszClassName = "CantorixCheckHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "CantorixCheckHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                320, 240, nullptr, nullptr, wc.hInstance, nullptr);
    if (host == nullptr) {
        std::printf("backend none (no host window)\n");
        return 1;
    }
    Listener listener;
    {
        CFrame frame(CRect(0, 0, 200, 120), host, nullptr);
        std::printf("backend %s\n", frame.getBackendName());
        ok = ok && std::strcmp(frame.getBackendName(), "win32") == 0;

        std::vector<uint32_t> back(200 * 120), led(22 * 62);
        for (size_t i = 0; i < back.size(); ++i) back[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        for (size_t i = 0; i < led.size(); ++i) led[i] = i < 22 * 31 ? 0x303030 : 0x30F060;
        CBitmap* background = new CBitmap(200, 120, back.data());
        CBitmap* ledBitmap = new CBitmap(22, 62, led.data());
        frame.setBackground(background);
        auto* button = new COnOffButton(CRect(40, 30, 62, 61), &listener, 35, ledBitmap);
        frame.addView(button);
        auto* field = new CTextEdit(CRect(100, 80, 160, 92), &listener, 49, "", nullptr, 0);
        frame.addView(field);
        frame.idle();
        pump();
        frame.idle();

        HWND child = GetWindow(host, GW_CHILD);
        int differing = -1;
        if (child != nullptr) {
            HDC windowDc = GetDC(child);
            HDC memory = CreateCompatibleDC(windowDc);
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = 200;
            info.bmiHeader.biHeight = -120;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(memory, section);
            BitBlt(memory, 0, 0, 200, 120, windowDc, 0, 0, SRCCOPY);
            GdiFlush();
            differing = 0;
            const uint32_t* read = static_cast<const uint32_t*>(bits);
            for (int i = 0; i < 200 * 120; ++i)
                if ((read[i] & 0xFFFFFF) != frame.getPixels()[i]) ++differing;
            SelectObject(memory, old);
            DeleteObject(section);
            DeleteDC(memory);
            ReleaseDC(child, windowDc);
        }
        if (differing == 0) std::printf("pixels match\n");
        else std::printf("pixels differ %d\n", differing);
        ok = ok && differing == 0;

        PostMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
        PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
        pump();
        const bool clicked = button->getValue() == 1.0f && listener.calls == 1;
        std::printf("click %s\n", clicked ? "ok" : "failed");
        ok = ok && clicked;

        PostMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 85));
        PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(110, 85));
        for (char c : {'4', '2', '0'}) PostMessageA(child, WM_CHAR, WPARAM(c), 0);
        // A keypad digit: the key and the character the system derives from it, one digit.
        PostMessageA(child, WM_KEYDOWN, VK_NUMPAD5, 0);
        PostMessageA(child, WM_CHAR, WPARAM('5'), 0);
        PostMessageA(child, WM_KEYDOWN, VK_RETURN, 0);
        pump();
        const bool typed = std::strcmp(field->getText(), "4205") == 0 && listener.calls == 2;
        std::printf("keys %s (%s)\n", typed ? "ok" : "failed", field->getText());
        ok = ok && typed;

        background->forget();
        ledBitmap->forget();
    }
    DestroyWindow(host);
    return ok ? 0 : 1;
}
