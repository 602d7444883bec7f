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
#include "tests/common/x11_host_window.h"

using namespace guitest;

namespace {

struct X11BackendTest : x11host::XvfbTest<640, 480> {
    void SetUp() override {
        XvfbTest::SetUp();
        if (setUpStopped()) return;
        parent = x11host::parentWindow(display, 0, 0, 300, 200);
    }
    void TearDown() override {
        if (parent != 0) XDestroyWindow(display, parent);
        XvfbTest::TearDown();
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

    Window childOf(Window window) { return x11host::firstChild(display, window); }
    void clickAt(Window child, int x, int y) { x11host::clickAt(display, child, x, y); }
    void typeKey(KeySym sym) {
        x11host::key(display, sym, true);
        x11host::key(display, sym, false);
    }

    Window parent = 0;
};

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
        const std::vector<uint32_t> shown = x11host::pixels(display, child, 200, 120);
        if (shown.empty()) return false;
        bool same = true;
        for (int y = 0; y < 120 && same; ++y)
            for (int x = 0; x < 200 && same; ++x)
                same = shown[size_t(y) * 200 + size_t(x)] == frame.getPixel(x, y);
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
    x11host::key(display, XK_Shift_L, true);
    EXPECT_TRUE(idleUntil(frame, [&] { return frame.isModifierKeyDown(ModifierKey::kShift); }));
    EXPECT_FALSE(frame.isModifierKeyDown(ModifierKey::kControl));
    x11host::key(display, XK_Shift_L, false);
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
        XDestroyWindow(display, parent);  // takes the frame's window with it
        XSync(display, False);
        if (idleBetween) frame->idle();
        frame->redraw();
        frame->idle();  // nothing is drawn into a destroyed window
        delete frame;   // nor is it destroyed again
        parent = x11host::parentWindow(display, 0, 0, 300, 200);
    }
}
