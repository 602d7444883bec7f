// The host's side of an editor embedded in X11, for the editor tests under the suite's own Xvfb
// (tests/common/xvfb_server.h): the server started with DISPLAY pointing at it and the test's
// connection to it (XvfbTest), a mapped top-level parent window as a host makes one, the
// embedded child window, its pixels, and real clicks and keys through XTest. The caller owns the
// windows it makes.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/xvfb_server.h"

namespace x11host {

// For a suite's SetUpTestSuite: its Xvfb, and DISPLAY set to it when it runs (the server's
// display stays empty when none could start, and the tests then skip).
inline XvfbServer* startServer(const char* screen = "800x600x24") {
    XvfbServer* server = new XvfbServer(screen);
    if (!server->display.empty()) setenv("DISPLAY", server->display.c_str(), 1);
    return server;
}

// A fixture's base: the suite's own Xvfb of a Width x Height screen, and `display`, the test's
// connection to it. A derived SetUp calls XvfbTest::SetUp() first and returns when it skipped
// (no server) or failed; a derived TearDown calls XvfbTest::TearDown() last, which closes the
// connection after the derived fixture has destroyed its windows.
template <int Width, int Height>
class XvfbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
        server = startServer(screen.c_str());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (server->display.empty()) GTEST_SKIP() << "no Xvfb";
        display = XOpenDisplay(server->display.c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
        display = nullptr;
    }
    bool setUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    static inline XvfbServer* server = nullptr;
    Display* display = nullptr;
};

// A mapped top-level window of the given place and size, synced so that it exists on the server.
inline Window parentWindow(Display* display, int x, int y, unsigned width, unsigned height) {
    const Window w =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
    XMapWindow(display, w);
    XSync(display, False);
    return w;
}

// The first child of `parent` (the embedded editor), or 0 when it has none.
inline Window firstChild(Display* display, Window parent) {
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, parent, &root, &up, &children, &count);
    const Window c = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return c;
}

// Whether `w` is a window and is shown on the screen.
inline bool viewable(Display* display, Window w) {
    XWindowAttributes a;
    return w != 0 && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
}

// The top-left width x height pixels of `w` as 0x00RRGGBB, row by row, once the server has drawn
// all that was asked of it; empty when the image cannot be read.
inline std::vector<uint32_t> pixels(Display* display, Window w, int width, int height) {
    XSync(display, False);
    XImage* image =
        XGetImage(display, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    std::vector<uint32_t> out;
    if (image == nullptr) return out;
    out.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return out;
}

// How many pixels of two images differ; all of the larger when their sizes differ.
inline size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// A real left click at (x, y) of `w`: the pointer moved there, the button pressed and released.
inline void clickAt(Display* display, Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window ignored;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &ignored);
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// A real key of the keyboard pressed or released.
inline void key(Display* display, KeySym sym, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    XSync(display, False);
}

}  // namespace x11host
