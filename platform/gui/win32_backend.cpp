// The Win32 backend; see win32_backend.h. Also the Windows side of bitmap resources: the DIB
// of a bitmap resource is decoded by the same decoder as the embedded files elsewhere, so the
// pixels are the same on every system.
#include "platform/gui/win32_backend.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

#include "platform/gui/backend.h"
#include "platform/gui/bitmap_resources.h"
#include "platform/gui/bmp_decode.h"
#include "platform/gui/frame.h"

namespace {
void* gModule = nullptr;
HINSTANCE guiModule() { return static_cast<HINSTANCE>(gModule); }
}  // namespace

void setGuiModuleHandle(void* module) { gModule = module; }

bool loadBitmapResource(int number, DecodedImage& out) {
    HMODULE module = guiModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(number), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return false;
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, found);
    if (data == nullptr || size == 0) return false;
    return decodeDib(static_cast<const uint8_t*>(data), size, out);
}

namespace {

int buttonsFromWParam(WPARAM w) {
    int b = 0;
    if (w & MK_LBUTTON) b |= kLButton;
    if (w & MK_MBUTTON) b |= kMButton;
    if (w & MK_RBUTTON) b |= kRButton;
    if (w & MK_SHIFT) b |= kShift;
    if (w & MK_CONTROL) b |= kControl;
    if (GetKeyState(VK_MENU) < 0) b |= kAlt;
    return b;
}

unsigned char currentModifiers() {
    unsigned char m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= vst2::kModifierShift;
    if (GetKeyState(VK_MENU) < 0) m |= vst2::kModifierAlternate;
    if (GetKeyState(VK_CONTROL) < 0) m |= vst2::kModifierControl;
    return m;
}

// Special keys by Windows virtual-key code; 0 for keys that arrive as characters.
unsigned char virtualKeyOf(WPARAM vk) {
    switch (vk) {
        case VK_BACK: return vst2::kVKeyBack;
        case VK_TAB: return vst2::kVKeyTab;
        case VK_RETURN: return vst2::kVKeyReturn;
        case VK_ESCAPE: return vst2::kVKeyEscape;
        case VK_END: return vst2::kVKeyEnd;
        case VK_HOME: return vst2::kVKeyHome;
        case VK_LEFT: return vst2::kVKeyLeft;
        case VK_UP: return vst2::kVKeyUp;
        case VK_RIGHT: return vst2::kVKeyRight;
        case VK_DOWN: return vst2::kVKeyDown;
        case VK_DELETE: return vst2::kVKeyDelete;
        case VK_DECIMAL: return vst2::kVKeyDecimal;
        case VK_SHIFT: return vst2::kVKeyShift;
        case VK_CONTROL: return vst2::kVKeyControl;
        case VK_MENU: return vst2::kVKeyAlt;
        default:
            if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
                return static_cast<unsigned char>(vst2::kVKeyNumpad0 + (vk - VK_NUMPAD0));
            return 0;
    }
}

class Win32Backend final : public WindowBackend {
public:
    Win32Backend(CFrame& frame, HWND parent, int width, int height)
        : frame(frame), width(width), height(height) {
        // One window class per frame, named after the frame, so that instances share nothing.
        std::snprintf(className, sizeof className, "GuiFrame%p", static_cast<void*>(this));
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &Win32Backend::windowProc;
        wc.hInstance = guiModule();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = className;
        if (RegisterClassA(&wc) == 0) return;
        registered = true;
        window = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                 width, height, parent, nullptr, guiModule(),
                                 this);
    }

    ~Win32Backend() override {
        if (window != nullptr) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
        if (registered) UnregisterClassA(className, guiModule());
    }

    bool ok() const { return window != nullptr; }
    const char* name() const override { return "win32"; }

    void present(const uint32_t* pixels, int w, int h, const CRect& area) override {
        if (window == nullptr || w != width || h != height) return;
        HDC dc = GetDC(window);
        if (dc == nullptr) return;
        blit(dc, pixels, area);
        ReleaseDC(window, dc);
    }

    // Input arrives through the window procedure while the host dispatches messages.
    void pumpEvents(CFrame&) override {}

    bool isModifierKeyDown(ModifierKey key) const override {
        const int vk = key == ModifierKey::kShift ? VK_SHIFT : VK_CONTROL;
        return (GetAsyncKeyState(vk) & 0x8000) != 0;
    }

private:
    void blit(HDC dc, const uint32_t* pixels, const CRect& area) {
        const CRect r = area.intersect(CRect(0, 0, width, height));
        if (r.isEmpty()) return;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // rows top to bottom
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // The whole buffer as the source (a top-down DIB: source rows count from the top).
        SetDIBitsToDevice(dc, r.left, r.top, DWORD(r.width()), DWORD(r.height()), r.left, r.top, 0,
                          UINT(height), pixels, &info, DIB_RGB_COLORS);
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(l);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcA(hwnd, message, w, l);
        // The system calls this entry: no exception may cross into it.
        try {
            return self->handle(hwnd, message, w, l);
        } catch (...) {
            return 0;
        }
    }

    LRESULT handle(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        const CPoint where(short(LOWORD(l)), short(HIWORD(l)));
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(hwnd, &ps);
                frame.updateDirty();
                frame.present();
                blit(dc, frame.getPixels(),
                     CRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
                EndPaint(hwnd, &ps);
                return 0;
            }
            case WM_ERASEBKGND: return 1;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                SetFocus(hwnd);
                SetCapture(hwnd);
                frame.mouseDown(where, buttonsFromWParam(w) | kLButton);
                return 0;
            case WM_RBUTTONDOWN: frame.mouseDown(where, buttonsFromWParam(w) | kRButton); return 0;
            case WM_MBUTTONDOWN: frame.mouseDown(where, buttonsFromWParam(w) | kMButton); return 0;
            case WM_MOUSEMOVE: frame.mouseMoved(where, buttonsFromWParam(w)); return 0;
            case WM_LBUTTONUP:
                ReleaseCapture();
                frame.mouseUp(where, buttonsFromWParam(w) | kLButton);
                return 0;
            case WM_RBUTTONUP: frame.mouseUp(where, buttonsFromWParam(w) | kRButton); return 0;
            case WM_MBUTTONUP: frame.mouseUp(where, buttonsFromWParam(w) | kMButton); return 0;
            case WM_MOUSEWHEEL: {
                POINT p = {short(LOWORD(l)), short(HIWORD(l))};  // screen coordinates
                ScreenToClient(hwnd, &p);
                const float notches = float(short(HIWORD(w))) / float(WHEEL_DELTA);
                frame.wheel(CPoint(p.x, p.y), notches, buttonsFromWParam(LOWORD(w)));
                return 0;
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                vst2::VstKeyCode code{};
                code.virt = virtualKeyOf(w);
                code.modifier = currentModifiers();
                // The keypad's digits and decimal point are delivered as virtual keys alone: the
                // character the system derives from them next is not a second key.
                skipNextChar = (w >= VK_NUMPAD0 && w <= VK_NUMPAD9) || w == VK_DECIMAL;
                if (code.virt == 0) break;  // a character follows as WM_CHAR
                if (frame.keyDown(code) != -1) return 0;
                break;
            }
            case WM_KEYUP:
            case WM_SYSKEYUP: {
                vst2::VstKeyCode code{};
                code.virt = virtualKeyOf(w);
                code.modifier = currentModifiers();
                if (code.virt != 0 && frame.keyUp(code) != -1) return 0;
                break;
            }
            case WM_CHAR: {
                if (skipNextChar) {
                    skipNextChar = false;
                    return 0;
                }
                if (w < 32 || w > 126) return 0;  // control characters came as virtual keys
                vst2::VstKeyCode code{};
                code.character = int32_t(w);
                code.virt = w == ' ' ? vst2::kVKeySpace : 0;
                code.modifier = currentModifiers();
                frame.keyDown(code);
                return 0;
            }
            case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
            default: break;
        }
        return DefWindowProcA(hwnd, message, w, l);
    }

    CFrame& frame;
    int width;
    int height;
    HWND window = nullptr;
    bool registered = false;
    bool skipNextChar = false;
    char className[64] = {};
};

}  // namespace

std::unique_ptr<WindowBackend> createWindowBackend(CFrame& frame, void* parentWindow, int width,
                                                   int height) {
    if (parentWindow != nullptr && width > 0 && height > 0) {
        auto backend = std::make_unique<Win32Backend>(frame, static_cast<HWND>(parentWindow), width,
                                                      height);
        if (backend->ok()) return backend;
    }
    return createHeadlessBackend();
}
