// Cantorix.lv2's X11 UI as a host runs it: the test starts its own Xvfb, loads the UI binary
// that the bundle names (found with lilv), instantiates it with ui:parent (a real X window of the
// test's own) and ui:touch, and works only through the LV2 UI entry points and the X
// server: port events in (plain control values and the display outputs), idle through the idle
// interface, a real click (XTest), port writes out. The embedded window's pixels (XGetImage)
// equal the headless panel of the same values.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <thread>
#include <vector>

#include "format_params.h"
#include "tests/common/signals.h"
#include "lv2_host.h"
#include "src/lv2/cantorix_lv2.h"
#include "tests/common/x11_host_window.h"
#include "tests/editor/editor_fixture.h"

namespace {

struct Write {
    uint32_t port;
    float value;
    int order;  // of all writes and gestures
};
struct Gesture {
    uint32_t port;
    bool grabbed;
    int order;
};

struct HostSide {
    int calls = 0;
    std::vector<Write> writes;
    std::vector<Gesture> gestures;
};

void writeFunction(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format,
                   const void* buffer) {
    ASSERT_EQ(format, 0u);
    ASSERT_EQ(size, sizeof(float));
    HostSide* host = static_cast<HostSide*>(c);
    host->writes.push_back({port, *static_cast<const float*>(buffer), host->calls++});
}

class Lv2UiTest : public x11host::XvfbTest<800, 600> {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (setUpStopped()) return;
        const LilvPlugin* plugin = Lv2World::get().plugin();
        ASSERT_NE(plugin, nullptr);
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        lilv_free(path);
        lilv_uis_free(uis);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
            dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_NE(entry(1), nullptr);  // the mono plug-in's UI
        EXPECT_STREQ(entry(1)->URI, "https://velmora.example/plugins/cantorix-mono#ui");
        EXPECT_EQ(entry(2), nullptr);
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);

        parent = x11host::parentWindow(display, 10, 10, 439, 293);

        touch.handle = &host;
        touch.touch = [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
            HostSide* host = static_cast<HostSide*>(h);
            host->gestures.push_back({port, grabbed, host->calls++});
        };
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))};
        LV2_Feature touchFeature{LV2_UI__touch, &touch};
        LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        LV2_Feature mapFeature{LV2_URID__map, UridMap::get().feature()};
        const LV2_Feature* features[] = {&parentFeature, &touchFeature,
                                         &idleFeature, &mapFeature, nullptr};
        handle = descriptor->instantiate(descriptor, CANTORIX_LV2_URI, CANTORIX_LV2_BUNDLE,
                                         writeFunction, &host, &widget, features);
        ASSERT_NE(handle, nullptr);

        // As a host does: every port's current value, then idles.
        const lv2::PluginBinding& b = cantorixLv2Binding();
        for (int32_t i = 0; i < b.parameters->count(); ++i)
            portEvent(b.firstParameter() + uint32_t(i), b.parameters->info(i).defaultValue);
        for (uint32_t i = 0; i < b.numDisplay(); ++i)
            portEvent(b.firstDisplay() + i, b.display->info(int32_t(i)).defaultValue);
        ASSERT_TRUE(idleUntil([&] { return viewable(); }));
        idleFor(100);
    }

    void TearDown() override {
        if (handle != nullptr) descriptor->cleanup(handle);
        if (parent != 0) XDestroyWindow(display, parent);
        XvfbTest::TearDown();
    }

    void portEvent(uint32_t port, float value) {
        descriptor->port_event(handle, port, sizeof(float), 0, &value);
    }
    void idle() { ASSERT_EQ(idleInterface->idle(handle), 0); }
    bool idleUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 300; ++i) {
            idle();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void idleFor(int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Window child() const { return Window(reinterpret_cast<uintptr_t>(widget)); }
    bool viewable() { return x11host::viewable(display, child()); }

    std::vector<uint32_t> windowPixels() { return x11host::pixels(display, child(), 439, 293); }

    // The headless panel of these plain values and display values.
    static std::vector<uint32_t> headless(const std::vector<float>& plain, float pitchClass,
                                          float cents, int midiNote) {
        PitchCorrectorWithEditor twin(&RecordingHost::callback);
        const vst2::ParameterModel& m = cantorixParameters();
        for (int32_t i = 0; i < m.count(); ++i) twin.setParameter(i, m.toNormalized(i, plain[size_t(i)]));
        CorrectorEditor* e = static_cast<CorrectorEditor*>(twin.getEditor());
        e->open(nullptr);
        twin.editorMailbox().postPitchClass(pitchClass);
        twin.editorMailbox().postCents(cents);
        twin.editorMailbox().postMidiNote(midiNote);
        twin.editorMailbox().postRedraw();
        e->idle();
        const CFrame* f = e->getFrame();
        std::vector<uint32_t> out(f->getPixels(), f->getPixels() + f->getWidth() * f->getHeight());
        e->close();
        return out;
    }
    static std::vector<float> defaults() {
        const vst2::ParameterModel& m = cantorixParameters();
        std::vector<float> v;
        for (int32_t i = 0; i < m.count(); ++i) v.push_back(m.info(i).defaultValue);
        return v;
    }
    // Pixels differing from `expected` once the X server has drawn what the panel put out, with
    // no further idle (the panel's drawing travels on a display connection of its own).
    size_t differingWithoutIdle(const std::vector<uint32_t>& expected) {
        size_t d = 0;
        for (int i = 0; i < 50; ++i) {
            d = differing(windowPixels(), expected);
            if (d == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return d;
    }
    static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        return x11host::differing(a, b);
    }
    uint32_t port(const char* symbol) const {
        const lv2::PluginBinding& b = cantorixLv2Binding();
        for (int32_t i = 0; i < b.parameters->count(); ++i)
            if (std::strcmp(b.parameters->info(i).symbol, symbol) == 0)
                return b.firstParameter() + uint32_t(i);
        for (uint32_t i = 0; i < b.numDisplay(); ++i)
            if (std::strcmp(b.display->info(int32_t(i)).symbol, symbol) == 0)
                return b.firstDisplay() + i;
        ADD_FAILURE() << symbol;
        return 0;
    }

    HostSide host;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2UI_Touch touch{};
    Window parent = 0;
};

TEST_F(Lv2UiTest, EmbeddedPanelFollowsTheHostAndWritesItsEdits) {
    // Embedded in the parent, at the editor's fixed size, which its window's size hints tell
    // the host (no resize feature).
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    ASSERT_NE(XQueryTree(display, parent, &root, &up, &children, &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(children[0], child());
    XFree(children);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display, child(), &hints, &supplied), 0);
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, 439);
    EXPECT_EQ(hints.max_width, 439);
    EXPECT_EQ(hints.min_height, 293);
    EXPECT_EQ(hints.max_height, 293);
    EXPECT_EQ(differingWithoutIdle(headless(defaults(), -100.0f, -100.0f, -1)), 0u);
    EXPECT_TRUE(host.writes.empty());  // host values are never echoed back

    // Host changes and the display outputs show after one idle.
    std::vector<float> values = defaults();
    values[7] = 2.0f;  // key D
    values[5] = 4.0f;  // Scale#1 MAJOR
    portEvent(port("key"), 2.0f);
    portEvent(port("scale1"), 4.0f);
    portEvent(port("pitch_class"), 9.0f);
    portEvent(port("cents"), 20.0f);
    idle();
    EXPECT_EQ(differingWithoutIdle(headless(values, 9.0f, 20.0f, -1)), 0u);
    EXPECT_NE(differing(headless(values, 9.0f, 20.0f, -1), headless(values, -100.0f, -100.0f, -1)), 0u);
    EXPECT_TRUE(host.writes.empty());

    // The MIDI target note in MIDI EFFECT.
    values[5] = 0.0f;
    portEvent(port("scale1"), 0.0f);
    portEvent(port("midi_note"), 64.0f);
    idle();
    EXPECT_EQ(differingWithoutIdle(headless(values, 9.0f, 20.0f, 64)), 0u);
    EXPECT_NE(differing(headless(values, 9.0f, 20.0f, 64), headless(values, 9.0f, 20.0f, -1)), 0u);

    // A click on the lit D key of the chromatic scale: the host is written slot #1's scale
    // (USER), its twelve notes with D off, as plain values.
    portEvent(port("scale1"), 3.0f);
    portEvent(port("key"), 0.0f);
    idleFor(50);
    x11host::clickAt(display, child(), (87 + 121) / 2, (213 + 239) / 2);
    auto lastWrite = [&](uint32_t p, float& v) {
        bool found = false;
        for (const Write& w : host.writes)
            if (w.port == p) v = w.value, found = true;
        return found;
    };
    float d = -1.0f, scale = -1.0f, c = -1.0f;
    ASSERT_TRUE(idleUntil([&] { return lastWrite(port("scale1_d"), d); }));
    EXPECT_EQ(d, 0.0f);
    ASSERT_TRUE(lastWrite(port("scale1"), scale));
    EXPECT_EQ(scale, 2.0f);  // USER
    ASSERT_TRUE(lastWrite(port("scale1_c"), c));
    EXPECT_EQ(c, 1.0f);
    for (const Write& w : host.writes) EXPECT_LT(w.port, port("pitch_class"));  // inputs only
    // Gestures come in grab/release pairs on input ports, and every write is inside a grab of
    // its own port: the panel's edits without a grab get one of their own, as in every format.
    int open = 0;
    for (const Gesture& g : host.gestures) open += g.grabbed ? 1 : -1;
    EXPECT_EQ(open, 0);
    for (const Write& w : host.writes) {
        bool grabbed = false;
        for (const Gesture& g : host.gestures)
            if (g.port == w.port && g.order < w.order) grabbed = g.grabbed;
        EXPECT_TRUE(grabbed) << "a write outside a grab: port " << w.port;
    }
}

// A drag on the Ratio knob: grabbed (ui:touch), then port writes of whole percent values, then
// released, in that order and all on the Ratio port.
TEST_F(Lv2UiTest, KnobDragIsAGestureOfPortWrites) {
    const uint32_t ratio = port("ratio");
    int rx = 0, ry = 0;
    Window ignored;
    XTranslateCoordinates(display, child(), DefaultRootWindow(display), 287, 227, &rx, &ry,
                          &ignored);
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    idleFor(50);
    for (int step = 1; step <= 4; ++step) {
        XTestFakeMotionEvent(display, -1, rx, ry + 10 * step, CurrentTime);
        XSync(display, False);
        idleFor(30);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(idleUntil([&] { return host.gestures.size() >= 2; }));
    ASSERT_EQ(host.gestures.size(), 2u);
    EXPECT_EQ(host.gestures[0].port, ratio);
    EXPECT_TRUE(host.gestures[0].grabbed);
    EXPECT_EQ(host.gestures[1].port, ratio);
    EXPECT_FALSE(host.gestures[1].grabbed);
    ASSERT_FALSE(host.writes.empty());
    float previous = 100.0f;
    for (const Write& w : host.writes) {
        EXPECT_EQ(w.port, ratio);
        EXPECT_EQ(w.value, std::floor(w.value));
        EXPECT_LT(w.value, previous);  // dragged down: falling
        previous = w.value;
        EXPECT_GT(w.order, host.gestures[0].order);
        EXPECT_LT(w.order, host.gestures[1].order);
    }
}

// The DSP and the UI as a host joins them: audio through the processing instance, its display
// outputs forwarded to the UI as port events after each block; the panel's meter, note name and
// MIDI target note move with the audio.
TEST_F(Lv2UiTest, MeterMovesWhileAudioPlays) {
    Lv2Instance dsp;
    ASSERT_TRUE(dsp.ok());
    dsp.control("scale1") = 0.0f;  // MIDI EFFECT, so that the played note is shown
    portEvent(port("scale1"), 0.0f);
    std::vector<float> values = defaults();
    values[5] = 0.0f;
    const std::vector<float> tone = testsig::voice(452.0, 44100.0, 40 * 512);  // a little above A4
    const std::vector<uint32_t> silent = headless(values, -100.0f, -100.0f, -1);
    float shown[3] = {-100.0f, -100.0f, -1.0f};
    for (int block = 0; block < 40; ++block) {
        const std::vector<float> piece(tone.begin() + block * 512, tone.begin() + (block + 1) * 512);
        dsp.render(piece, 512, block == 3 ? std::vector<TimedMidi>{{0, {0x90, 69, 100}}} : std::vector<TimedMidi>{});
        const char* symbols[3] = {"pitch_class", "cents", "midi_note"};
        for (int k = 0; k < 3; ++k) {
            shown[k] = dsp.control(symbols[k]);
            portEvent(port(symbols[k]), shown[k]);
        }
        idle();
    }
    EXPECT_EQ(shown[0], 9.0f);  // A
    EXPECT_GT(shown[1], 0.0f);
    EXPECT_EQ(shown[2], 69.0f);
    EXPECT_EQ(differingWithoutIdle(headless(values, shown[0], shown[1], int(shown[2]))), 0u);
    EXPECT_NE(differing(windowPixels(), silent), 0u);
}

TEST_F(Lv2UiTest, MalformedPortEventsAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    descriptor->port_event(handle, port("key"), sizeof(float), 0, &nan);
    descriptor->port_event(handle, port("key"), 2, 0, "\x01\x02");
    descriptor->port_event(handle, port("key"), sizeof(float), 77, "\0\0\0\x40");
    descriptor->port_event(handle, port("key"), sizeof(float), 0, nullptr);
    descriptor->port_event(handle, 9999, sizeof(float), 0, &nan);
    const float far = 1e9f;
    descriptor->port_event(handle, port("cents"), sizeof(float), 0, &far);  // clamped to 50
    descriptor->port_event(handle, port("cents"), sizeof(float), 0, &nan);
    idleFor(50);
    EXPECT_EQ(differingWithoutIdle(headless(defaults(), -100.0f, 50.0f, -1)), 0u);
    // A UI for another plug-in, or without a parent window, is refused.
    LV2UI_Widget w = nullptr;
    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(descriptor->instantiate(descriptor, "urn:other", CANTORIX_LV2_BUNDLE, writeFunction,
                                      &host, &w, none),
              nullptr);
    EXPECT_EQ(descriptor->instantiate(descriptor, CANTORIX_LV2_URI, CANTORIX_LV2_BUNDLE,
                                      writeFunction, &host, &w, none),
              nullptr);
}

}  // namespace
