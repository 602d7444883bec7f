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
#include "tests/common/xvfb_server.h"

using namespace editortest;

namespace {

class EditorWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new XvfbServer();
        if (!server->display.empty()) setenv("DISPLAY", server->display.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (server->display.empty()) GTEST_SKIP() << "no Xvfb";
        library = dlopen(CANTORIX_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<vst2::EntryProc>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(&RecordingHost::callback);
        ASSERT_NE(effect, nullptr);
        dispatch(vst2::kEffOpen);
        dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(vst2::kEffMainsChanged, 0, 1);

        display = XOpenDisplay(server->display.c_str());
        ASSERT_NE(display, nullptr);
        vst2::ERect* r = nullptr;
        ASSERT_EQ(dispatch(vst2::kEffEditGetRect, 0, 0, &r), 1);
        width = r->right - r->left;
        height = r->bottom - r->top;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, unsigned(width),
                                     unsigned(height), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        ASSERT_EQ(dispatch(vst2::kEffEditOpen, 0, 0,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(window))), 1);
        ASSERT_TRUE(idleUntil([&] { return child() != 0 && viewable(child()); }));
        idleFor(100);
    }

    void TearDown() override {
        if (effect != nullptr) {
            dispatch(vst2::kEffEditClose);
            dispatch(vst2::kEffClose);  // deletes the plug-in
        }
        if (display != nullptr) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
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

    Window child() {
        Window root, up, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, window, &root, &up, &children, &count);
        const Window c = count > 0 ? children[0] : 0;
        if (children) XFree(children);
        return c;
    }
    bool viewable(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
    }

    void clickAt(CPoint where) {
        int rx = 0, ry = 0;
        Window ignored;
        XTranslateCoordinates(display, child(), DefaultRootWindow(display), where.x, where.y, &rx,
                              &ry, &ignored);
        XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        XSync(display, False);
    }

    // The editor window's pixels as 0x00RRGGBB.
    std::vector<uint32_t> windowPixels() {
        XImage* image = XGetImage(display, child(), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        std::vector<uint32_t> out;
        if (image == nullptr) return out;
        out.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
        return out;
    }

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
        if (a.size() != b.size()) return std::max(a.size(), b.size());
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    static XvfbServer* server;
    RecordingHost host;
    void* library = nullptr;
    vst2::AEffect* effect = nullptr;
    Display* display = nullptr;
    Window window = 0;
    int width = 0;
    int height = 0;
};

XvfbServer* EditorWindowTest::server = nullptr;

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
