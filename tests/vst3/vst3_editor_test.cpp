// The VST 3 module's editor view in a real X window (a test's own Xvfb): the module is loaded by
// its entry points, the view is attached to a window of the test as a host's embedding window,
// idled only by the timer it registers with the host's run loop, and compared pixel for pixel
// with the VST 2 binary's editor opened into a second window with the same values. Real clicks
// (XTest) must reach the host as whole edit gestures; host changes and audio must show.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "platform/vst3/vst3_abi.h"
#include "tests/common/vst2_loader.h"
#include "tests/common/x11_host_window.h"
#include "tests/vst3/host_objects.h"
#include "tests/vst3/module_fixture.h"

using namespace vst3;
using namespace testhost;

namespace {

const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

constexpr int kSelectScale = 4;
constexpr int kScale1 = 5;
constexpr int kFirstNote1 = 9;

class Vst3EditorTest : public x11host::XvfbTest<1024, 768> {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (setUpStopped()) return;
        ASSERT_NO_FATAL_FAILURE(testhost::openModule(CANTORIX_VST3_MODULE, module));
        factory = module.factory;
        const PClassInfo& info = module.info;
        void* p = nullptr;
        ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(info.cid), asId(iid::IComponent), &p), kResultOk);
        component = static_cast<IComponent*>(p);
        ASSERT_EQ(component->initialize(&hostApp), kResultOk);
        ASSERT_EQ(component->queryInterface(asId(iid::IEditController), &p), kResultOk);
        controller = static_cast<IEditController*>(p);
        ASSERT_EQ(component->queryInterface(asId(iid::IAudioProcessor), &p), kResultOk);
        processor = static_cast<IAudioProcessor*>(p);
        controller->setComponentHandler(&handler);

        window = x11host::parentWindow(display, 10, 10, 439, 293);
    }

    void TearDown() override {
        if (view != nullptr) {
            view->removed();
            view->release();
        }
        if (vst2Effect != nullptr) {
            vst2Dispatch(vst2::kEffEditClose);
            vst2Dispatch(vst2::kEffClose);
        }
        if (processor) processor->release();
        if (controller) {
            controller->setComponentHandler(nullptr);
            controller->release();
        }
        if (component) {
            component->terminate();
            component->release();
        }
        if (factory) factory->release();
        if (window2) XDestroyWindow(display, window2);
        if (window) XDestroyWindow(display, window);
        XvfbTest::TearDown();
    }

    // The host's run loop: its timers fired every 10 ms until the condition holds.
    bool runLoopUntil(const std::function<bool()>& condition, int tries = 300) {
        for (int i = 0; i < tries; ++i) {
            frame.loop.fireTimers();
            if (vst2Effect != nullptr) vst2Dispatch(vst2::kEffEditIdle);
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void runLoopFor(int ms) {
        runLoopUntil([] { return false; }, ms / 10);
    }

    void attachView() {
        view = controller->createView(kEditorViewName);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(window)),
                                 kPlatformTypeX11EmbedWindowId),
                  kResultOk);
        ASSERT_TRUE(runLoopUntil([&] { return x11host::viewable(display, x11host::firstChild(display, window)); }));
        runLoopFor(100);
    }

    // The VST 2 binary's editor in a second window, with the VST 3 instance's 35 values.
    intptr_t vst2Dispatch(int32_t op, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return vst2Effect->dispatcher(vst2Effect, op, index, value, ptr, 0.0f);
    }
    std::vector<uint32_t> vst2Panel() {
        if (vst2Effect == nullptr) {
            const vst2::EntryProc entry = vst2test::loadVst2(CANTORIX_SO);
            if (entry == nullptr) return {};
            vst2Effect = entry(vst2test::versionHost);
            vst2Dispatch(vst2::kEffOpen);
            window2 = x11host::parentWindow(display, 460, 10, 439, 293);
            vst2Dispatch(vst2::kEffEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window2)));
        }
        for (int i = 0; i < 35; ++i)
            vst2Effect->setParameter(vst2Effect, i, float(controller->getParamNormalized(ParamID(i))));
        runLoopUntil([&] { return x11host::viewable(display, x11host::firstChild(display, window2)); });
        runLoopFor(100);
        return x11host::pixels(display, x11host::firstChild(display, window2), 439, 293);
    }

    void processTone(int blocks) {
        testhost::StereoBlock block(512);
        std::vector<float>& in = block.in;
        ProcessData& d = block.data;
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < 512; ++i) {
                phase += 233.0 / 44100.0;  // between A#3 and B3
                phase -= std::floor(phase);
                in[size_t(i)] = float(0.4 * std::sin(6.283185307179586 * phase));
            }
            processor->process(d);
        }
    }

    testhost::OpenedModule module;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    IAudioProcessor* processor = nullptr;
    IPlugView* view = nullptr;
    HostApplication hostApp;
    ComponentHandler handler;
    PlugFrame frame;
    Window window = 0, window2 = 0;
    vst2::AEffect* vst2Effect = nullptr;
    double phase = 0.0;
};

TEST_F(Vst3EditorTest, TheViewIsTheVst2PanelIdledByTheRunLoopAndEditsReachTheHost) {
    attachView();
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, 439);
    EXPECT_EQ(size.bottom - size.top, 293);
    EXPECT_EQ(frame.loop.timers.size(), 1u);
    EXPECT_EQ(x11host::pixels(display, x11host::firstChild(display, window), 439, 293), vst2Panel());

    // The lit D key of the chromatic scale (a real click): slot #1 becomes USER #1 with every
    // note but D. Each change reaches the host inside a gesture of its own parameter, and the
    // last value performed is the value the plug-in holds.
    x11host::clickAt(display, x11host::firstChild(display, window), 104, 226);
    ASSERT_TRUE(runLoopUntil([&] { return controller->getParamNormalized(kFirstNote1 + 2) == 0.0; }));
    std::map<int, bool> open;
    std::map<int, double> last;
    for (const std::string& call : handler.log) {
        char verb[16] = {};
        unsigned id = 0;
        double v = 0;
        ASSERT_GE(std::sscanf(call.c_str(), "%15s %u %lf", verb, &id, &v), 2) << call;
        const std::string what = verb;
        if (what == "begin") {
            EXPECT_FALSE(open[int(id)]) << call;
            open[int(id)] = true;
        } else if (what == "perform") {
            EXPECT_TRUE(open[int(id)]) << call;
            last[int(id)] = v;
        } else if (what == "end") {
            EXPECT_TRUE(open[int(id)]) << call;
            open[int(id)] = false;
        }
    }
    for (const auto& [id, isOpen] : open) EXPECT_FALSE(isOpen) << id;
    ASSERT_TRUE(last.count(kScale1) && last.count(kFirstNote1 + 2));
    for (const auto& [id, v] : last) EXPECT_NEAR(v, controller->getParamNormalized(ParamID(id)), 1e-6) << id;

    // A change from the host shows on the panel at the next idles.
    ASSERT_EQ(controller->setParamNormalized(kSelectScale, 1.0), kResultOk);
    runLoopFor(100);
    EXPECT_EQ(x11host::pixels(display, x11host::firstChild(display, window), 439, 293), vst2Panel());

    // Audio moves the meter.
    const std::vector<uint32_t> quiet = x11host::pixels(display, x11host::firstChild(display, window), 439, 293);
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    processor->setupProcessing(setup);
    component->setActive(1);
    processTone(40);
    runLoopFor(100);
    EXPECT_NE(x11host::pixels(display, x11host::firstChild(display, window), 439, 293), quiet);
    component->setActive(0);

    // Removed: the timer is gone with the editor's window.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.loop.timers.empty());
    XSync(display, False);
    EXPECT_EQ(x11host::firstChild(display, window), 0u);
}

TEST_F(Vst3EditorTest, TheViewRefusesWhatItCannotDo) {
    view = controller->createView(kEditorViewName);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller->createView("other"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowId), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHwnd), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    const auto parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowId), kResultFalse);
    EXPECT_EQ(view->attached(parent, kPlatformTypeHwnd), kResultFalse);
    EXPECT_EQ(view->attached(parent, nullptr), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect other{0, 0, 800, 600};
    EXPECT_EQ(view->onSize(&other), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&other), kResultTrue);
    EXPECT_EQ(other.right, 439);
    EXPECT_EQ(other.bottom, 293);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);

    // Attached without a frame (no run loop): the panel opens, nothing idles it; a second
    // attach and a second view on the same instance are refused while it is open.
    ASSERT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowId), kResultOk);
    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowId), kResultFalse);
    IPlugView* second = controller->createView(kEditorViewName);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->attached(parent, kPlatformTypeX11EmbedWindowId), kResultFalse);
    second->release();
    // A frame given later starts the idle timer; taking it away stops it.
    EXPECT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.loop.timers.size(), 1u);
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_TRUE(frame.loop.timers.empty());

    // Released while attached (a careless host): the editor closes with it.
    view->release();
    view = nullptr;
    XSync(display, False);
    for (int i = 0; i < 50 && x11host::firstChild(display, window) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(x11host::firstChild(display, window), 0u);
    // The instance still opens a new view afterwards.
    view = controller->createView(kEditorViewName);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowId), kResultOk);
}

}  // namespace
