// The X11 backend in a real X server: the test starts its own Xvfb on a free display, makes a
// parent window as a host would, opens a frame into it, and checks that the child window shows
// the same pixels as the frame's buffer (XGetImage), that a real click (XTest) reaches a control,
// that typed keys reach a text field, and that the Shift state comes from the keyboard.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "gui_test_support.h"
#include "tests/common/xvfb_server.h"

using namespace guitest;

namespace {

struct X11BackendTest : ::testing::Test {
    static void SetUpTestSuite() {
        server = new XvfbServer("640x480x24");
        if (!server->display.empty()) setenv("DISPLAY", server->display.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (server->display.empty()) GTEST_SKIP() << "no Xvfb";
        host = XOpenDisplay(server->display.c_str());
        ASSERT_NE(host, nullptr);
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 300, 200, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
    }
    void TearDown() override {
        if (host == nullptr) return;
        XDestroyWindow(host, parent);
        XCloseDisplay(host);
    }

    // Pumps the frame until the condition holds (events travel through the server).
    template <typename Condition>
    bool idleUntil(CFrame& frame, Condition condition) {
        for (int i = 0; i < 500; ++i) {
            frame.idle();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Window childOf(Window window) {
        Window root, up, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(host, window, &root, &up, &children, &count);
        const Window child = count > 0 ? children[0] : 0;
        if (children) XFree(children);
        return child;
    }

    void clickAt(Window child, int x, int y) {
        int rx = 0, ry = 0;
        Window ignored;
        XTranslateCoordinates(host, child, DefaultRootWindow(host), x, y, &rx, &ry, &ignored);
        XTestFakeMotionEvent(host, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(host, 1, True, CurrentTime);
        XTestFakeButtonEvent(host, 1, False, CurrentTime);
        XSync(host, False);
    }

    void typeKey(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(host, sym);
        XTestFakeKeyEvent(host, code, True, CurrentTime);
        XTestFakeKeyEvent(host, code, False, CurrentTime);
        XSync(host, False);
    }

    static XvfbServer* server;
    Display* host = nullptr;
    Window parent = 0;
};

XvfbServer* X11BackendTest::server = nullptr;

void* asParent(Window w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); }

// Two 22 x 31 images: dark above, lit below.
CBitmap* twoColour() {
    std::vector<uint32_t> p(22 * 62);
    for (size_t i = 0; i < p.size(); ++i) p[i] = i < 22 * 31 ? 0x303030 : 0x30F060;
    return new CBitmap(22, 62, p.data());
}

}  // namespace

TEST_F(X11BackendTest, ShowsTheFramePixelsAndTakesARealClick) {
    RecordingListener listener;
    CFrame frame(CRect(0, 0, 200, 120), asParent(parent), nullptr);
    ASSERT_STREQ(frame.getBackendName(), "x11");
    CBitmap* back = makeCodedBitmap(200, 120, 1);
    CBitmap* led = twoColour();
    frame.setBackground(back);
    auto* button = new COnOffButton(CRect(40, 30, 62, 61), &listener, 35, led);
    frame.addView(button);
    auto* text = new CParamDisplay(CRect(100, 80, 160, 92));
    text->setFontColor(kYellowCColor);
    frame.addView(text);

    const Window child = childOf(parent);
    ASSERT_NE(child, 0u);
    auto matches = [&] {
        XImage* image = XGetImage(host, child, 0, 0, 200, 120, AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        bool same = true;
        for (int y = 0; y < 120 && same; ++y)
            for (int x = 0; x < 200 && same; ++x)
                same = (XGetPixel(image, x, y) & 0xFFFFFF) == frame.getPixel(x, y);
        XDestroyImage(image);
        return same;
    };
    EXPECT_TRUE(idleUntil(frame, matches));

    clickAt(child, 50, 40);
    EXPECT_TRUE(idleUntil(frame, [&] { return !listener.calls.empty(); }));
    EXPECT_EQ(button->getValue(), 1.0f);
    EXPECT_TRUE(idleUntil(frame, matches));  // the lit button is on screen too
    back->forget();
    led->forget();
}

TEST_F(X11BackendTest, KeysReachTheFocusedFieldAndShiftIsRead) {
    RecordingListener listener;
    CFrame frame(CRect(0, 0, 200, 120), asParent(parent), nullptr);
    ASSERT_STREQ(frame.getBackendName(), "x11");
    auto* field = new CTextEdit(CRect(10, 10, 80, 22), &listener, 49, "", nullptr, 0);
    frame.addView(field);
    frame.idle();
    const Window child = childOf(parent);
    clickAt(child, 20, 15);
    ASSERT_TRUE(idleUntil(frame, [&] { return field->isEditing(); }));
    for (KeySym k : {XK_4, XK_period, XK_5, XK_BackSpace, XK_2, XK_Return}) typeKey(k);
    EXPECT_TRUE(idleUntil(frame, [&] { return !listener.calls.empty(); }));
    EXPECT_STREQ(field->getText(), "4.2");

    EXPECT_FALSE(frame.isModifierKeyDown(ModifierKey::kShift));
    const KeyCode shift = XKeysymToKeycode(host, XK_Shift_L);
    XTestFakeKeyEvent(host, shift, True, CurrentTime);
    XSync(host, False);
    EXPECT_TRUE(idleUntil(frame, [&] { return frame.isModifierKeyDown(ModifierKey::kShift); }));
    EXPECT_FALSE(frame.isModifierKeyDown(ModifierKey::kControl));
    XTestFakeKeyEvent(host, shift, False, CurrentTime);
    XSync(host, False);
    EXPECT_TRUE(idleUntil(frame, [&] { return !frame.isModifierKeyDown(ModifierKey::kShift); }));
}

TEST_F(X11BackendTest, NoParentOrABadParentStaysHeadless) {
    CFrame none(CRect(0, 0, 20, 20), nullptr, nullptr);
    EXPECT_STREQ(none.getBackendName(), "headless");
    CFrame bad(CRect(0, 0, 20, 20), asParent(0x7ffffff0), nullptr);
    EXPECT_STREQ(bad.getBackendName(), "headless");
    bad.idle();
}

TEST_F(X11BackendTest, HostDestroyingItsWindowFirstIsSurvived) {
    for (bool idleBetween : {false, true}) {
        auto* frame = new CFrame(CRect(0, 0, 50, 40), asParent(parent), nullptr);
        ASSERT_STREQ(frame->getBackendName(), "x11");
        frame->addView(new CParamDisplay(CRect(0, 0, 50, 12)));
        frame->idle();
        XDestroyWindow(host, parent);  // takes the frame's window with it
        XSync(host, False);
        if (idleBetween) frame->idle();
        frame->redraw();
        frame->idle();  // nothing is drawn into a destroyed window
        delete frame;   // nor is it destroyed again
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 300, 200, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
    }
}
