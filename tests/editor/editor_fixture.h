// Shared fixture of the editor tests: a PitchCorrectorWithEditor built with a recording host
// callback, driven through its AEffect's dispatcher as a host does (editor open, idle, key
// events, close), with the panel headless: tests send mouse events into the frame and read its
// pixels. Also the golden-image comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CORVANE_E.h"
#include "CORVANE_EDITOR.h"
#include "par_enum.h"
#include "platform/gui/gui.h"
#include "platform/gui/popup_list.h"
#include "tests/common/recording_host.h"

namespace editortest {

// Frame views in the order the editor adds them.
enum ViewOrder {
    kRatioKnobView = 0,
    kSmoothingKnobView = 1,
    kCalibrationKnobView = 2,
    kInhibitButtonView = 3,
    kScale1ButtonView = 4,
    kScale2ButtonView = 5,
    kFirstKeyView = 6,  // 6..17: C..B
    kScale1MenuView = 18,
    kScale2MenuView = 19,
    kKeyMenuView = 20,
    kMidiChannelMenuView = 21,
    kInhibitHotkeyMenuView = 22,
    kScaleHotkeyMenuView = 23,
    kRatioEditView = 24,
    kSmoothingEditView = 25,
    kCalibrationEditView = 26,
    kNoteDisplayView = 27,
    kMeterView = 28,
    kViewCount = 29,
};

struct Automation {
    int index;
    float value;
    bool operator==(const Automation& o) const { return index == o.index && value == o.value; }
};
inline std::ostream& operator<<(std::ostream& os, const Automation& a) {
    return os << "(" << a.index << ", " << a.value << ")";
}

// The normalised value of a plain value on parameter `index`'s row.
inline float normalised(int index, float plain) { return kCorrectorParams[index].toNormalized(plain); }

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = std::make_unique<PitchCorrectorWithEditor>(&RecordingHost::callback);
        editor = static_cast<CorrectorEditor*>(plugin->getEditor());
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override { plugin.reset(); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        vst2::AEffect* e = plugin->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // Opens the editor headless (a null parent window: the panel is drawn in memory, and the
    // host is answered 0, nothing shown) and runs one idle; forgets the host calls so far.
    void open() {
        ASSERT_EQ(dispatch(vst2::kEffEditOpen), 0);
        idle();
        host.clear();
    }
    void close() { dispatch(vst2::kEffEditClose); }
    void idle() { dispatch(vst2::kEffEditIdle); }
    // A host key event: 1 when the editor used it.
    intptr_t hostKey(unsigned char virt, int32_t character = 0) {
        return dispatch(vst2::kEffEditKeyDown, character, virt, nullptr, 0.0f);
    }

    CFrame* frame() const { return editor->getFrame(); }
    template <typename T = CControl>
    T* view(int order) const {
        return frame() ? dynamic_cast<T*>(frame()->getView(order)) : nullptr;
    }
    COptionMenu* menu(int order) const { return view<COptionMenu>(order); }
    std::string menuText(int order) const {
        COptionMenu* m = menu(order);
        const char* t = m ? m->getEntry(m->getCurrent()) : nullptr;
        return t ? t : "";
    }
    CRect rectOf(int order) const { return frame()->getView(order)->getViewSize(); }
    CPoint centreOf(int order) const {
        const CRect r = rectOf(order);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void click(CPoint where, int modifiers = 0) {
        frame()->mouseDown(where, kLButton | modifiers);
        frame()->mouseUp(where, kLButton | modifiers);
    }
    void clickView(int order, int modifiers = 0) { click(centreOf(order), modifiers); }
    // Opens a menu's list with a click and clicks entry `index` in it.
    void choose(int order, int index) {
        clickView(order);
        CPopupList* popup = frame()->getPopup();
        ASSERT_NE(popup, nullptr) << "menu " << order << " did not open";
        const CRect r = popup->entryRect(index);
        ASSERT_FALSE(r.isEmpty()) << "entry " << index << " not visible";
        click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        ASSERT_EQ(frame()->getPopup(), nullptr);
    }
    // Clicks a field, erases its text, types new text and commits it with Return.
    void type(int order, const char* text) {
        clickView(order);
        vst2::VstKeyCode back{};
        back.virt = vst2::kVKeyBack;
        for (int i = 0; i < 8; ++i) frame()->keyDown(back);
        for (const char* c = text; *c; ++c) {
            vst2::VstKeyCode k{};
            k.character = *c;
            frame()->keyDown(k);
        }
        vst2::VstKeyCode enter{};
        enter.virt = vst2::kVKeyReturn;
        frame()->keyDown(enter);
    }

    void set(int index, float value) { plugin->setParameter(index, value); }
    void setPlain(int index, float plain) { set(index, normalised(index, plain)); }
    float get(int index) { return plugin->getParameter(index); }
    int plain(int index) { return int(kCorrectorParams[index].toPlain(get(index))); }

    std::vector<Automation> automations() const {
        std::vector<Automation> out;
        for (const HostCall& c : host.calls(vst2::kHostAutomate)) out.push_back({c.index, c.opt});
        return out;
    }
    std::vector<uint32_t> pixels() const {
        return std::vector<uint32_t>(frame()->getPixels(),
                                     frame()->getPixels() + frame()->getWidth() * frame()->getHeight());
    }
    bool keyLit(int pitchClass) const { return view(kFirstKeyView + pitchClass)->getValue() != 0.0f; }
    int litKeys() const {
        int mask = 0;
        for (int i = 0; i < 12; ++i) mask |= keyLit(i) ? 1 << i : 0;
        return mask;
    }

    // Audio thread's part, played by the test: one block through processReplacing, with the
    // MIDI events handed over first. hz > 0: a voiced tone (a few harmonics) continuing from the
    // previous block; 0: silence.
    void processBlock(int frames, float hz, const std::vector<vst2::VstMidiEvent>& midi = {}) {
        if (!midi.empty()) {
            std::vector<unsigned char> list(offsetof(vst2::VstEvents, events) +
                                            sizeof(vst2::VstEvent*) * (midi.size() + 2));
            auto* events = reinterpret_cast<vst2::VstEvents*>(list.data());
            events->numEvents = int32_t(midi.size());
            auto** pointers = reinterpret_cast<vst2::VstEvent**>(list.data() +
                                                                 offsetof(vst2::VstEvents, events));
            std::vector<vst2::VstMidiEvent> copy = midi;
            for (size_t i = 0; i < copy.size(); ++i) pointers[i] = reinterpret_cast<vst2::VstEvent*>(&copy[i]);
            dispatch(vst2::kEffProcessEvents, 0, 0, events);
            runBlock(frames, hz);
            return;
        }
        runBlock(frames, hz);
    }
    static vst2::VstMidiEvent noteOn(int position, int note) {
        vst2::VstMidiEvent m{};
        m.type = vst2::kEventTypeMidi;
        m.byteSize = sizeof(vst2::VstMidiEvent);
        m.deltaFrames = position;
        m.midiData[0] = 0x90;
        m.midiData[1] = static_cast<unsigned char>(note);
        m.midiData[2] = 100;
        return m;
    }

    RecordingHost host;
    std::unique_ptr<PitchCorrectorWithEditor> plugin;
    CorrectorEditor* editor = nullptr;

private:
    void runBlock(int frames, float hz) {
        const size_t n = static_cast<size_t>(frames);
        std::vector<float> left(n), right(n), outL(n), outR(n);
        for (int i = 0; i < frames; ++i) {
            float v = 0.0f;
            if (hz > 0.0f) {
                for (int h = 1; h <= 4; ++h)
                    v += 0.3f / float(h) * std::sin(2.0 * M_PI * hz * h * double(phaseFrames) / 44100.0);
            }
            ++phaseFrames;
            left[size_t(i)] = right[size_t(i)] = v;
        }
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin->getAeffect()->processReplacing(plugin->getAeffect(), in, out, frames);
    }
    long phaseFrames = 0;
};

// Compares pixels with tests/editor/golden/NAME.png; on a mismatch writes the actual image to
// the build's tests/editor/actual/ folder. CANTORIX_BLESS_GOLDEN=1 rewrites the golden instead.
::testing::AssertionResult matchesGolden(const std::string& name, const std::vector<uint32_t>& pixels,
                                         int width, int height);

}  // namespace editortest
