// The plug-in binary's editor in a real X window: the test starts its own Xvfb, loads
// Cantorix.so through its exported entry as a host does, opens the editor into a window of its
// own, and then works only through the binary interface and the X server: real clicks (XTest)
// on a keyboard key and a scale button, a real Shift key for the inhibit hotkey and a real Tab
// for the scale toggle, the parameters read back with getParameter. The window's pixels
// (XGetImage) equal the headless render of the same parameter values.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor_fixture.h"
#include "tests/common/vst2_loader.h"
#include "tests/common/x11_host_window.h"

using namespace editortest;

namespace {

class EditorWindowTest : public x11host::XvfbTest<800, 600> {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (setUpStopped()) return;
        library = vst2test::openVst2(CANTORIX_SO);
        ASSERT_NE(library.entry, nullptr) << library.error;
        effect = library.entry(&RecordingHost::callback);
        ASSERT_NE(effect, nullptr);
        dispatch(vst2::kEffOpen);
        dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(vst2::kEffMainsChanged, 0, 1);

        vst2::ERect* r = nullptr;
        ASSERT_EQ(dispatch(vst2::kEffEditGetRect, 0, 0, &r), 1);
        width = r->right - r->left;
        height = r->bottom - r->top;
        window = x11host::parentWindow(display, 10, 10, unsigned(width), unsigned(height));
        ASSERT_EQ(dispatch(vst2::kEffEditOpen, 0, 0,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(window))),
                  1);
        ASSERT_TRUE(idleUntil([&] { return child() != 0 && viewable(child()); }));
        idleFor(100);
    }

    void TearDown() override {
        if (effect != nullptr) {
            dispatch(vst2::kEffEditClose);
            dispatch(vst2::kEffClose);  // deletes the plug-in
        }
        if (window != 0) XDestroyWindow(display, window);
        XvfbTest::TearDown();
        // The library stays loaded (a host may keep it); nothing of it runs any more.
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    float get(int index) { return effect->getParameter(effect, index); }
    void set(int index, float value) { effect->setParameter(effect, index, value); }

    // Idles the editor (about 30 Hz would do; faster here) until the condition holds.
    bool idleUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 300; ++i) {
            dispatch(vst2::kEffEditIdle);
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void idleFor(int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            dispatch(vst2::kEffEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Window child() { return x11host::firstChild(display, window); }
    bool viewable(Window w) { return x11host::viewable(display, w); }

    void clickAt(CPoint where) { x11host::clickAt(display, child(), where.x, where.y); }
    void key(KeySym sym, bool down) { x11host::key(display, sym, down); }

    // The editor window's pixels as 0x00RRGGBB.
    std::vector<uint32_t> windowPixels() { return x11host::pixels(display, child(), width, height); }

    // The headless render of the plug-in's current values: the same sources in-process, given
    // the binary's 35 values and drawn without a window.
    std::vector<uint32_t> headlessRender() {
        RecordingHost quiet;
        PitchCorrectorWithEditor twin(&RecordingHost::callback);
        for (int i = 0; i < kNumCorrectorParams; ++i) twin.setParameter(i, get(i));
        CorrectorEditor* e = static_cast<CorrectorEditor*>(twin.getEditor());
        e->open(nullptr);
        e->idle();
        const CFrame* f = e->getFrame();
        std::vector<uint32_t> out(f->getPixels(), f->getPixels() + f->getWidth() * f->getHeight());
        e->close();
        return out;
    }

    static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        return x11host::differing(a, b);
    }

    RecordingHost host;
    vst2test::Vst2Library library;
    vst2::AEffect* effect = nullptr;
    Window window = 0;
    int width = 0;
    int height = 0;
};

CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

constexpr CRect kKeyD(87, 213, 121, 239);
constexpr CRect kScale2Button(391, 140, 413, 171);

TEST_F(EditorWindowTest, ClicksReachTheParametersAndTheWindowShowsTheHeadlessPanel) {
    EXPECT_EQ(width, 439);
    EXPECT_EQ(height, 293);
    EXPECT_EQ(differing(windowPixels(), headlessRender()), 0u);

    // The lit D key of the chromatic scale: slot #1 becomes USER #1 with every note but D.
    clickAt(centre(kKeyD));
    ASSERT_TRUE(idleUntil([&] { return get(kParamScale1Notes + 2) == 0.0f; }));
    EXPECT_EQ(get(kParamScale1), normalised(kParamScale1, 2));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(get(kParamScale1Notes + i), i == 2 ? 0.0f : 1.0f) << i;

    clickAt(centre(kScale2Button));
    ASSERT_TRUE(idleUntil([&] { return get(kParamSelectScale) == 1.0f; }));
    idleFor(50);
    EXPECT_EQ(differing(windowPixels(), headlessRender()), 0u);

    // Every change the editor made reached the host as automation: the slot's scale, its twelve
    // notes, D off, the slot; the last value sent for each parameter is the one it holds.
    const std::vector<HostCall> automated = host.calls(vst2::kHostAutomate);
    ASSERT_EQ(automated.size(), 1u + 12u + 1u + 1u);
    EXPECT_EQ(automated[0].index, kParamScale1);
    EXPECT_EQ(automated[13].index, kParamScale1Notes + 2);
    EXPECT_EQ(automated[14].index, kParamSelectScale);
    std::map<int, float> last;
    for (const HostCall& c : automated) last[c.index] = c.opt;
    for (const auto& [index, value] : last) EXPECT_EQ(value, get(index)) << index;
}

TEST_F(EditorWindowTest, RealKeysDriveTheHotkeys) {
    set(kParamInhibitHotkey, normalised(kParamInhibitHotkey, 1));  // SHIFT
    set(kParamScaleHotkey, normalised(kParamScaleHotkey, 1));      // TAB
    idleFor(50);
    key(XK_Shift_L, true);
    ASSERT_TRUE(idleUntil([&] { return get(kParamInhibit) == 1.0f; }));
    key(XK_Shift_L, false);
    ASSERT_TRUE(idleUntil([&] { return get(kParamInhibit) == 0.0f; }));

    // A click gives the editor window the keyboard focus; Tab toggles the slot.
    clickAt(CPoint(300, 20));  // the logo: no control
    idleFor(50);
    key(XK_Tab, true);
    key(XK_Tab, false);
    ASSERT_TRUE(idleUntil([&] { return get(kParamSelectScale) == 1.0f; }));
    idleFor(50);
    EXPECT_EQ(differing(windowPixels(), headlessRender()), 0u);
}

}  // namespace
