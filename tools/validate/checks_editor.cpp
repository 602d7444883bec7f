// The validator's editor test: the editor opened into a host window of our own, idled and closed
// while the audio thread processes, repeatedly; opened twice in a row; closed and idled without
// being open; parameters changed while it is open; key events sent to it.
//
// Sections:
//   1. HostWindow: the parent window a host gives the editor (X11 on Linux, Win32 on Windows)
//   2. The test
#include <atomic>
#include <chrono>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

#include "tools/validate/rig.h"
#include "tools/validate/validator.h"
#include "tools/validate/worker.h"

namespace cantorix::validate {

namespace {

// ---- 1. HostWindow --------------------------------------------------------------------------------

class HostWindow {
public:
    HostWindow() {
#ifdef _WIN32
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CantorixValidateHost";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "cantorix validate", WS_OVERLAPPEDWINDOW,
                                  0, 0, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
        if (window_ != nullptr) ShowWindow(window_, SW_SHOWNOACTIVATE);
#else
        if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0') return;
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 640, 480, 0, 0, 0);
        XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
        XMapWindow(display_, window_);
        XFlush(display_);
#endif
    }
    ~HostWindow() {
        destroy();
#ifndef _WIN32
        if (display_ != nullptr) XCloseDisplay(display_);
#endif
    }
    // Destroys the window (and with it any child window the editor made in it).
    void destroy() {
#ifdef _WIN32
        if (window_ != nullptr) DestroyWindow(window_);
        window_ = nullptr;
#else
        if (display_ != nullptr && window_ != 0) {
            XDestroyWindow(display_, window_);
            XSync(display_, False);
        }
        window_ = 0;
#endif
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const {
#ifdef _WIN32
        return window_ != nullptr;
#else
        return display_ != nullptr && window_ != 0;
#endif
    }
    // What effEditOpen receives: an HWND, or an X11 window id.
    void* parent() const {
#ifdef _WIN32
        return window_;
#else
        return reinterpret_cast<void*>(static_cast<uintptr_t>(window_));
#endif
    }
    // Handles the host window's own events, as a host's event loop does between idles.
    void pump() {
#ifdef _WIN32
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
#else
        while (display_ != nullptr && XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
        }
#endif
    }

private:
#ifdef _WIN32
    HWND window_ = nullptr;
#else
    Display* display_ = nullptr;
    Window window_ = 0;
#endif
};

void idleFor(host::PluginInstance& p, HostWindow& w, int idles) {
    for (int i = 0; i < idles; ++i) {
        w.pump();
        p.dispatch(vst2::kEffEditIdle);
        sleepMicroseconds(5000);
    }
}

bool checkRect(Context& cx, host::PluginInstance& p, const char* when) {
    vst2::ERect* rect = nullptr;
    const intptr_t r = p.dispatch(vst2::kEffEditGetRect, 0, 0, &rect);
    if (r == 0 || rect == nullptr) {
        cx.fail("%s: the editor rectangle is not answered", when);
        return false;
    }
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        cx.fail("%s: editor rectangle %d x %d", when, width, height);
        return false;
    }
    return true;
}

}  // namespace

// ---- 2. The test ----------------------------------------------------------------------------------

void testEditor(Context& cx) {
    auto p = cx.create();
    if ((p->flags() & vst2::kEffectFlagHasEditor) == 0) {
        cx.skip("the plug-in has no editor");
        return;
    }
    HostWindow window;
    if (!window.ok()) {
#ifdef _WIN32
        cx.skip("no window could be made to open the editor into");
#else
        cx.skip("no window system to open the editor into (no X display)");
#endif
        return;
    }
    const int block = 256;
    startInstance(*p, 44100.0f, block);

    // The audio thread processes for the whole test.
    std::atomic<bool> stop{false};
    std::atomic<bool> dirty{false};
    Worker audio([&] {
        AudioRig rig(*p, block);
        SignalGenerator voice(SignalKind::Voice, 44100.0, 5);
        while (!stop.load()) {
            rig.fill(voice, block);
            p->process(rig.in(), rig.out(), block);
            if (rig.scan(block).nonFinite > 0) dirty.store(true);
            sleepMicroseconds(500);
        }
    });

    // Closed, idled and sent keys before ever being opened.
    p->dispatch(vst2::kEffEditClose);
    p->dispatch(vst2::kEffEditIdle);
    p->dispatch(vst2::kEffEditKeyDown, 'a', 0, nullptr, 0.0f);
    p->dispatch(vst2::kEffEditKeyUp, 0, vst2::kVKeyTab, nullptr, 0.0f);
    p->dispatch(vst2::kEffSetEditKnobMode, 0, 2);
    if (cx.strictness() >= 6) checkRect(cx, *p, "before opening");

    const int cycles = cx.scaled(3, 20);
    const int n = p->numParams();
    for (int c = 0; c < cycles; ++c) {
        if (p->dispatch(vst2::kEffEditOpen, 0, 0, window.parent()) == 0) {
            cx.fail("cycle %d: editor open returned 0", c);
            break;
        }
        checkRect(cx, *p, "open");
        idleFor(*p, window, 4);
        // The host changes parameters while the editor shows them.
        for (int k = 0; k < 8 && n > 0; ++k) p->setParameter(cx.uniformInt(0, n - 1), static_cast<float>(cx.uniform(0, 1)));
        if (p->numPrograms() > 1 && c % 3 == 1) p->setProgram(cx.uniformInt(0, p->numPrograms() - 1));
        // Keys the host passes on: characters, the arrows, shift and tab, down and up.
        static const int kKeys[][2] = {{'a', 0}, {'1', 0}, {0, vst2::kVKeyTab}, {0, vst2::kVKeyShift}, {0, vst2::kVKeyUp}, {0, vst2::kVKeyDecimal}};
        const auto& key = kKeys[c % 6];
        p->dispatch(vst2::kEffEditKeyDown, key[0], key[1], nullptr, 0.0f);
        p->dispatch(vst2::kEffEditKeyUp, key[0], key[1], nullptr, 0.0f);
        idleFor(*p, window, 4);
        p->dispatch(vst2::kEffEditClose);
        idleFor(*p, window, 1);
    }

    // Opened into a second host window after the first (a host that moves the editor).
    {
        HostWindow other;
        if (other.ok()) {
            p->dispatch(vst2::kEffEditOpen, 0, 0, other.parent());
            idleFor(*p, other, 3);
            p->dispatch(vst2::kEffEditClose);
            idleFor(*p, other, 1);
        }
    }

    // Opened twice in a row, then closed twice.
    p->dispatch(vst2::kEffEditOpen, 0, 0, window.parent());
    p->dispatch(vst2::kEffEditOpen, 0, 0, window.parent());
    idleFor(*p, window, 4);
    p->dispatch(vst2::kEffEditClose);
    p->dispatch(vst2::kEffEditClose);
    idleFor(*p, window, 1);

    stop.store(true);
    audio.join();
    if (dirty.load()) cx.fail("non-finite output while the editor was in use");

    // A host that destroys its window before closing the editor (the editor's own window went
    // with it), and one that closes the plug-in with its editor still open.
    if (cx.strictness() >= 9) {
        {
            HostWindow doomed;
            if (doomed.ok()) {
                p->dispatch(vst2::kEffEditOpen, 0, 0, doomed.parent());
                idleFor(*p, doomed, 3);
                doomed.destroy();
                p->dispatch(vst2::kEffEditIdle);
                p->dispatch(vst2::kEffEditClose);
                p->dispatch(vst2::kEffEditIdle);
            }
        }
        auto q = cx.create();
        startInstance(*q, 44100.0f, block);
        q->dispatch(vst2::kEffEditOpen, 0, 0, window.parent());
        idleFor(*q, window, 2);
        q.reset();
        window.pump();
    }
    cx.note("%d open-idle-close cycles while processing", cycles);
}

}  // namespace cantorix::validate
