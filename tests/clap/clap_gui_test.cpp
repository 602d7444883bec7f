// Cantorix.clap's editor as a CLAP host embeds it, under an Xvfb of the test's own: the gui
// extension (X11, embedded only, fixed size), the panel in the host's window idled by the host's
// timer, its pixels equal to the VST 2 binary's editor with the same values, host changes and
// the meter showing on it, and real clicks (XTest) reaching the host as gesture-begin, value and
// gesture-end events through the parameter flush.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tests/clap/clap_host.h"
#include "tests/common/vst2_loader.h"
#include "tests/common/x11_host_window.h"

using namespace claptest;

namespace {

constexpr uint32_t kSelectScale = 4, kScale1 = 5, kKey = 7;

class ClapGuiTest : public x11host::XvfbTest<1280, 720> {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (setUpStopped()) return;
        ASSERT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
        ASSERT_TRUE(host.create(module));
        plugin = host.plugin();
        gui = host.extension<clap::PluginGui>(clap::kExtGui);
        params = host.extension<clap::PluginParams>(clap::kExtParams);
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        host.destroy();
        for (Window w : windows) XDestroyWindow(display, w);
        XvfbTest::TearDown();
    }

    // A host window; the second place keeps a reference panel from covering the first.
    Window parentWindow(int x = 10) {
        const Window w = x11host::parentWindow(display, x, 10, 439, 293);
        windows.push_back(w);
        return w;
    }
    Window child(Window parent) { return x11host::firstChild(display, parent); }
    bool viewable(Window w) { return x11host::viewable(display, w); }
    // Fires the host's timers (as its timer loop does, faster) until the condition holds.
    bool timersUntil(const std::function<bool()>& condition, const std::function<void()>& idle) {
        for (int i = 0; i < 300; ++i) {
            idle();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void timersFor(int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            host.fireTimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::vector<uint32_t> pixels(Window w) { return x11host::pixels(display, w, 439, 293); }
    void clickAt(Window w, int x, int y) { x11host::clickAt(display, w, x, y); }
    // Opens the editor into a new parent window and idles it until it shows.
    Window openPanel() {
        EXPECT_TRUE(gui->create(plugin, clap::kWindowApiX11, false));
        const Window parent = parentWindow();
        clap::Window w{clap::kWindowApiX11, {}};
        w.x11 = parent;
        EXPECT_TRUE(gui->setParent(plugin, &w));
        EXPECT_TRUE(gui->show(plugin));
        EXPECT_TRUE(timersUntil([&] { return viewable(child(parent)); }, [&] { host.fireTimers(); }));
        timersFor(100);
        return parent;
    }

    // The VST 2 binary's editor with the given parameter values, in a window of its own.
    std::vector<uint32_t> vst2Panel(const std::vector<std::pair<int, float>>& values) {
        const vst2test::Vst2Library library = vst2test::openVst2(CANTORIX_SO);
        EXPECT_NE(library.entry, nullptr) << library.error;
        if (library.entry == nullptr) return {};
        vst2::AEffect* e = library.entry(&vst2test::versionHost);
        auto dispatch = [e](int32_t op, intptr_t value = 0, void* ptr = nullptr) {
            return e->dispatcher(e, op, 0, value, ptr, 0.0f);
        };
        dispatch(vst2::kEffOpen);
        for (const auto& [index, value] : values) e->setParameter(e, index, value);
        const Window parent = parentWindow(600);
        dispatch(vst2::kEffEditOpen, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)));
        timersUntil([&] { return viewable(child(parent)); }, [&] { dispatch(vst2::kEffEditIdle); });
        for (int i = 0; i < 10; ++i) {
            dispatch(vst2::kEffEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<uint32_t> out = pixels(child(parent));
        dispatch(vst2::kEffEditClose);
        dispatch(vst2::kEffClose);
        return out;
    }

    ClapModule module;
    TestHost host;
    const clap::Plugin* plugin = nullptr;
    const clap::PluginGui* gui = nullptr;
    const clap::PluginParams* params = nullptr;
    std::vector<Window> windows;
};

TEST_F(ClapGuiTest, EmbeddedX11OnlyFixedSizeIdledByTheHostTimer) {
    EXPECT_TRUE(gui->isApiSupported(plugin, clap::kWindowApiX11, false));
    EXPECT_FALSE(gui->isApiSupported(plugin, clap::kWindowApiX11, true));
    EXPECT_FALSE(gui->isApiSupported(plugin, clap::kWindowApiWin32, false));
    EXPECT_FALSE(gui->isApiSupported(plugin, nullptr, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->getPreferredApi(plugin, &api, &floating));
    EXPECT_STREQ(api, clap::kWindowApiX11);
    EXPECT_FALSE(floating);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ(w, 439u);
    EXPECT_EQ(h, 293u);
    EXPECT_FALSE(gui->canResize(plugin));
    EXPECT_FALSE(gui->setScale(plugin, 2.0));
    EXPECT_FALSE(gui->show(plugin));  // not created

    EXPECT_FALSE(gui->create(plugin, clap::kWindowApiX11, true));
    ASSERT_TRUE(gui->create(plugin, clap::kWindowApiX11, false));
    EXPECT_FALSE(gui->create(plugin, clap::kWindowApiX11, false));  // once
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_TRUE(gui->setSize(plugin, 439, 293));
    EXPECT_FALSE(gui->setSize(plugin, 440, 293));
    clap::Window bad{clap::kWindowApiWin32, {}};
    bad.x11 = 1;
    EXPECT_FALSE(gui->setParent(plugin, &bad));
    EXPECT_FALSE(gui->setParent(plugin, nullptr));
    EXPECT_FALSE(gui->show(plugin));  // no parent yet
    gui->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());

    // A host without timer support gets no editor: it would never be idled.
    TestHost noTimers(false);
    ASSERT_TRUE(noTimers.create(module));
    const auto* g = noTimers.extension<clap::PluginGui>(clap::kExtGui);
    EXPECT_FALSE(g->create(noTimers.plugin(), clap::kWindowApiX11, false));
}

TEST_F(ClapGuiTest, ThePanelIsTheVst2PanelAndShowsHostChangesAndTheMeter) {
    const Window parent = openPanel();
    const std::vector<uint32_t> opened = pixels(child(parent));
    EXPECT_EQ(opened, vst2Panel({}));
    EXPECT_NE(opened, std::vector<uint32_t>(opened.size(), 0u));

    // Host automation through process: the panel follows at the next timer.
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
    ASSERT_TRUE(plugin->startProcessing(plugin));
    InputList changes;
    changes.addParam(0, kScale1, 6);  // HARMONIC MINOR
    changes.addParam(10, kKey, 2);    // D
    std::vector<float> l(512), r(512), ol(512), orr(512);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    OutputList outEvents;
    ASSERT_EQ(host.process(in, 2, out, 2, 512, changes, outEvents), clap::kProcessContinue);
    timersFor(100);
    const std::vector<uint32_t> changed = pixels(child(parent));
    EXPECT_EQ(changed, vst2Panel({{int(kScale1), 6.0f / 15.0f}, {int(kKey), 2.0f / 11.0f}}));

    // A sung A3 through the plug-in: the meter moves.
    InputList none;
    double phase = 0.0;
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < 512; ++i) {
            phase += 2.0 * M_PI * 220.0 / 44100.0;
            l[size_t(i)] = r[size_t(i)] = static_cast<float>(0.4 * std::sin(phase));
        }
        ASSERT_EQ(host.process(in, 2, out, 2, 512, none, outEvents), clap::kProcessContinue);
    }
    timersFor(150);
    EXPECT_NE(pixels(child(parent)), changed);

    // Hidden, the panel is gone; shown again, it is back in the same parent.
    EXPECT_TRUE(gui->hide(plugin));
    EXPECT_EQ(child(parent), 0u);
    EXPECT_TRUE(gui->show(plugin));
    EXPECT_TRUE(timersUntil([&] { return viewable(child(parent)); }, [&] { host.fireTimers(); }));
}

TEST_F(ClapGuiTest, ClicksReachTheHostAsGesturesThroughTheFlush) {
    const Window parent = openPanel();
    const Window panel = child(parent);
    clickAt(panel, 402, 155);  // the scale #2 button
    ASSERT_TRUE(timersUntil([&] { return host.flushRequests > 0; }, [&] { host.fireTimers(); }));
    timersFor(50);

    // The host flushes (it is not processing): begin, the new value, end.
    OutputList out;
    params->flush(plugin, nullptr, out.list());
    ASSERT_GE(out.events.size(), 3u);
    EXPECT_EQ(out.events.front().type, clap::kEventParamGestureBegin);
    EXPECT_EQ(out.events.front().paramId, kSelectScale);
    bool valueSent = false;
    for (const OutputEvent& e : out.events)
        if (e.type == clap::kEventParamValue && e.paramId == kSelectScale && e.value == 1.0)
            valueSent = true;
    EXPECT_TRUE(valueSent);
    EXPECT_EQ(out.events.back().type, clap::kEventParamGestureEnd);
    EXPECT_EQ(out.events.back().paramId, kSelectScale);
    double v = 0;
    ASSERT_TRUE(params->getValue(plugin, kSelectScale, &v));
    EXPECT_EQ(v, 1.0);

    // A host list that takes one event a call gets them all, in order, over several calls; the
    // same edits reach it through process as well.
    clickAt(panel, 402, 103);  // the scale #1 button
    ASSERT_TRUE(timersUntil([&] { return host.flushRequests > 1; }, [&] { host.fireTimers(); }));
    timersFor(50);
    std::vector<OutputEvent> got;
    for (int call = 0; call < 10; ++call) {
        OutputList one(1);
        params->flush(plugin, nullptr, one.list());
        got.insert(got.end(), one.events.begin(), one.events.end());
    }
    ASSERT_EQ(got.size(), out.events.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, out.events[i].type) << i;
        EXPECT_EQ(got[i].paramId, out.events[i].paramId) << i;
    }
    for (const OutputEvent& e : got)
        if (e.type == clap::kEventParamValue) {
            EXPECT_EQ(e.value, 0.0);
        }
}

}  // namespace

// A click on the lit D key of the chromatic scale changes slot #1's scale and its notes at once,
// edits the panel makes without grabbing a control: each still reaches the host inside a gesture
// of its own parameter (begin, value, end), as in every format.
TEST_F(ClapGuiTest, EditsWithoutAGrabComeInGesturesOfTheirOwn) {
    const Window parent = openPanel();
    clickAt(child(parent), 104, 226);
    ASSERT_TRUE(timersUntil([&] { return host.flushRequests > 0; }, [&] { host.fireTimers(); }));
    timersFor(50);
    OutputList out;
    params->flush(plugin, nullptr, out.list());
    std::map<clap::Id, bool> open;
    bool scaleSent = false;
    for (const OutputEvent& e : out.events) {
        if (e.type == clap::kEventParamGestureBegin) {
            EXPECT_FALSE(open[e.paramId]) << e.paramId;
            open[e.paramId] = true;
        } else if (e.type == clap::kEventParamGestureEnd) {
            EXPECT_TRUE(open[e.paramId]) << e.paramId;
            open[e.paramId] = false;
        } else if (e.type == clap::kEventParamValue) {
            EXPECT_TRUE(open[e.paramId]) << "a value outside a gesture: " << e.paramId;
            if (e.paramId == kScale1) scaleSent = true;
        }
    }
    EXPECT_TRUE(scaleSent);
    for (const auto& [id, isOpen] : open) EXPECT_FALSE(isOpen) << id;
}
