// The X11 backend; see x11_backend.h. Input events are read without blocking in pumpEvents and
// handed to the frame's entry points; Expose repaints from the frame's buffer.
#include "platform/gui/x11_backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/frame.h"

namespace {

int shiftOf(unsigned long mask) {
    int s = 0;
    if (mask == 0) return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int buttonsFromState(unsigned int state) {
    int b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    if (state & ShiftMask) b |= kShift;
    if (state & ControlMask) b |= kControl;
    if (state & Mod1Mask) b |= kAlt;
    return b;
}

unsigned char modifiersFromState(unsigned int state) {
    unsigned char m = 0;
    if (state & ShiftMask) m |= vst2::kModifierShift;
    if (state & Mod1Mask) m |= vst2::kModifierAlternate;
    if (state & ControlMask) m |= vst2::kModifierControl;
    return m;
}

// The key event in VST terms: a virtual key for special keys, else the printable character.
vst2::VstKeyCode keyCodeFrom(XKeyEvent& event) {
    vst2::VstKeyCode code{};
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
    code.modifier = modifiersFromState(event.state);
    switch (sym) {
        case XK_BackSpace: code.virt = vst2::kVKeyBack; break;
        case XK_Tab:
        case XK_ISO_Left_Tab: code.virt = vst2::kVKeyTab; break;
        case XK_Return: code.virt = vst2::kVKeyReturn; break;
        case XK_KP_Enter: code.virt = vst2::kVKeyEnter; break;
        case XK_Escape: code.virt = vst2::kVKeyEscape; break;
        case XK_space:
            code.virt = vst2::kVKeySpace;
            code.character = ' ';
            break;
        case XK_End:
        case XK_KP_End: code.virt = vst2::kVKeyEnd; break;
        case XK_Home:
        case XK_KP_Home: code.virt = vst2::kVKeyHome; break;
        case XK_Left:
        case XK_KP_Left: code.virt = vst2::kVKeyLeft; break;
        case XK_Up:
        case XK_KP_Up: code.virt = vst2::kVKeyUp; break;
        case XK_Right:
        case XK_KP_Right: code.virt = vst2::kVKeyRight; break;
        case XK_Down:
        case XK_KP_Down: code.virt = vst2::kVKeyDown; break;
        case XK_Delete:
        case XK_KP_Delete: code.virt = vst2::kVKeyDelete; break;
        case XK_KP_Decimal: code.virt = vst2::kVKeyDecimal; break;
        case XK_Shift_L:
        case XK_Shift_R: code.virt = vst2::kVKeyShift; break;
        case XK_Control_L:
        case XK_Control_R: code.virt = vst2::kVKeyControl; break;
        case XK_Alt_L:
        case XK_Alt_R: code.virt = vst2::kVKeyAlt; break;
        default:
            if (sym >= XK_KP_0 && sym <= XK_KP_9) {
                code.virt = static_cast<unsigned char>(vst2::kVKeyNumpad0 + (sym - XK_KP_0));
            } else if (n == 1 && static_cast<unsigned char>(text[0]) >= 32 &&
                       static_cast<unsigned char>(text[0]) < 127) {
                code.character = static_cast<unsigned char>(text[0]);
            }
            break;
    }
    return code;
}

class X11Backend final : public WindowBackend {
public:
    X11Backend(Display* display, Window window, int width, int height)
        : display(display), window(window), width(width), height(height) {
        const int screen = DefaultScreen(display);
        visual = DefaultVisual(display, screen);
        depth = DefaultDepth(display, screen);
        gc = XCreateGC(display, window, 0, nullptr);
        shiftKeys[0] = XKeysymToKeycode(display, XK_Shift_L);
        shiftKeys[1] = XKeysymToKeycode(display, XK_Shift_R);
        controlKeys[0] = XKeysymToKeycode(display, XK_Control_L);
        controlKeys[1] = XKeysymToKeycode(display, XK_Control_R);
        // The buffer as the server wants it: 32-bit pixels with the visual's colour masks.
        redShift = shiftOf(visual->red_mask);
        greenShift = shiftOf(visual->green_mask);
        blueShift = shiftOf(visual->blue_mask);
        redBits = shiftOf(~(visual->red_mask >> redShift));
        greenBits = shiftOf(~(visual->green_mask >> greenShift));
        blueBits = shiftOf(~(visual->blue_mask >> blueShift));
        converted.assign(size_t(width) * size_t(height), 0);
        image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                             reinterpret_cast<char*>(converted.data()), unsigned(width),
                             unsigned(height), 32, width * 4);
    }

    ~X11Backend() override {
        if (image != nullptr) {
            image->data = nullptr;  // the buffer is ours
            XDestroyImage(image);
        }
        XFreeGC(display, gc);
        // A host may destroy its window (and with it ours) before closing the editor; destroying
        // ours again would be an X error, which ends the process.
        XSync(display, False);
        if (!windowGone()) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    const char* name() const override { return "x11"; }

    void present(const uint32_t* pixels, int w, int h, const CRect& area) override {
        if (image == nullptr || w != width || h != height || windowGone()) return;
        const CRect r = area.intersect(CRect(0, 0, width, height));
        if (r.isEmpty()) return;
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* src = pixels + size_t(y) * size_t(width);
            uint32_t* dst = converted.data() + size_t(y) * size_t(width);
            for (int x = r.left; x < r.right; ++x) dst[x] = convert(src[x]);
        }
        XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, unsigned(r.width()),
                  unsigned(r.height()));
        XFlush(display);
    }

    void pumpEvents(CFrame& frame) override {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case DestroyNotify:
                    if (event.xdestroywindow.window == window) gone = true;
                    break;
                case Expose:
                    if (event.xexpose.count == 0) frame.repaint(frame.getViewSize());
                    break;
                case ButtonPress: {
                    const CPoint where(event.xbutton.x, event.xbutton.y);
                    const int mods = buttonsFromState(event.xbutton.state) & (kShift | kControl | kAlt);
                    switch (event.xbutton.button) {
                        case Button1: frame.mouseDown(where, mods | kLButton); break;
                        case Button2: frame.mouseDown(where, mods | kMButton); break;
                        case Button3: frame.mouseDown(where, mods | kRButton); break;
                        case Button4: frame.wheel(where, 1.0f, mods); break;
                        case Button5: frame.wheel(where, -1.0f, mods); break;
                        default: break;
                    }
                    // Keys are wanted while a text field is being edited or a list is open.
                    if (frame.getFocusView() != nullptr || frame.getPopup() != nullptr) takeFocus();
                    break;
                }
                case ButtonRelease: {
                    if (event.xbutton.button > Button3) break;
                    const int mods = buttonsFromState(event.xbutton.state) & (kShift | kControl | kAlt);
                    const int button = event.xbutton.button == Button1   ? kLButton
                                       : event.xbutton.button == Button2 ? kMButton
                                                                         : kRButton;
                    frame.mouseUp(CPoint(event.xbutton.x, event.xbutton.y), mods | button);
                    break;
                }
                case MotionNotify:
                    frame.mouseMoved(CPoint(event.xmotion.x, event.xmotion.y),
                                     buttonsFromState(event.xmotion.state));
                    break;
                case KeyPress: {
                    const vst2::VstKeyCode code = keyCodeFrom(event.xkey);
                    if (code.virt != 0 || code.character != 0) frame.keyDown(code);
                    break;
                }
                case KeyRelease: {
                    const vst2::VstKeyCode code = keyCodeFrom(event.xkey);
                    if (code.virt != 0 || code.character != 0) frame.keyUp(code);
                    break;
                }
                default: break;
            }
        }
    }

    bool isModifierKeyDown(ModifierKey key) const override {
        char keys[32] = {};
        XQueryKeymap(display, keys);
        const KeyCode* codes = key == ModifierKey::kShift ? shiftKeys : controlKeys;
        for (int i = 0; i < 2; ++i) {
            const KeyCode c = codes[i];
            if (c != 0 && (keys[c / 8] & (1 << (c % 8)))) return true;
        }
        return false;
    }

private:
    // True once the server reported our window destroyed (with the host's window).
    bool windowGone() {
        XEvent event;
        if (!gone && XCheckTypedWindowEvent(display, window, DestroyNotify, &event)) gone = true;
        return gone;
    }

    // Only a viewable window may take the focus (anything else is an X error, which the default
    // handler answers by ending the process).
    void takeFocus() {
        if (windowGone()) return;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }

    uint32_t convert(uint32_t p) const {
        if (redShift == 16 && greenShift == 8 && blueShift == 0 && redBits == 8 && greenBits == 8 &&
            blueBits == 8)
            return p;
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return ((r >> (8 - redBits)) << redShift) | ((g >> (8 - greenBits)) << greenShift) |
               ((b >> (8 - blueBits)) << blueShift);
    }

    Display* display;
    Window window;
    bool gone = false;
    int width;
    int height;
    Visual* visual = nullptr;
    int depth = 24;
    GC gc;
    XImage* image = nullptr;
    std::vector<uint32_t> converted;
    KeyCode shiftKeys[2] = {0, 0};
    KeyCode controlKeys[2] = {0, 0};
    int redShift = 16, greenShift = 8, blueShift = 0;
    int redBits = 8, greenBits = 8, blueBits = 8;
};

}  // namespace

std::unique_ptr<WindowBackend> createX11Backend(CFrame& frame, unsigned long parentWindow, int width,
                                                int height) {
    (void)frame;
    if (parentWindow == 0 || width <= 0 || height <= 0) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // Only true-colour visuals of 15 bits or more; anything else stays headless.
    if (visual->c_class != TrueColor || depth < 15) {
        XCloseDisplay(display);
        return nullptr;
    }
    // A bad parent id raises an X error; catch it by checking the parent first.
    XWindowAttributes attributes;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSync(display, False);
    const Status ok = XGetWindowAttributes(display, Window(parentWindow), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!ok) {
        XCloseDisplay(display);
        return nullptr;
    }
    const Window window = XCreateSimpleWindow(display, Window(parentWindow), 0, 0, unsigned(width),
                                              unsigned(height), 0, 0, 0);
    XSelectInput(display, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    return std::make_unique<X11Backend>(display, window, width, height);
}
