// Threads: the editor open on a GUI thread that runs idle, clicks and key events, while an audio
// thread processes blocks (voice, MIDI notes, program changes by MIDI) and the test thread
// automates parameters and changes programs, all at once. Run under ThreadSanitizer (label
// stress): no report; afterwards one idle brings every control into line with the last values.
#include <atomic>
#include <random>
#include <thread>

#include "editor_fixture.h"

using namespace editortest;

namespace {

TEST_F(EditorTest, IdleRacesTheAudioThreadAndAutomation) {
    std::atomic<bool> stop{false};
    std::atomic<bool> opened{false};
    std::atomic<int> idles{0}, blocks{0};

    std::thread gui([&] {
        open();
        opened = true;
        std::mt19937 random(7);
        for (int i = 0; !stop; ++i) {
            idle();
            ++idles;
            const int order = int(random() % kViewCount);
            if (order != kRatioEditView && order != kSmoothingEditView && order != kCalibrationEditView)
                clickView(order);
            if (frame()->getPopup() != nullptr) frame()->closePopup();
            if (i % 7 == 0) hostKey(vst2::kVKeyTab);
            if (i % 11 == 0) frame()->setModifierKeyState(ModifierKey::kShift, i % 22 == 0);
            if (i % 50 == 0) {
                close();
                open();
            }
            std::this_thread::yield();
        }
    });
    while (!opened) std::this_thread::yield();

    std::thread audio([&] {
        for (int b = 0; !stop; ++b) {
            std::vector<vst2::VstMidiEvent> midi;
            if (b % 3 == 0) midi.push_back(noteOn(b % 200, 48 + b % 24));
            processBlock(256, b % 40 < 30 ? 196.0f + float(b % 7) : 0.0f, midi);
            ++blocks;
        }
    });

    std::mt19937 random(99);
    // Until each thread has done a fair share of work alongside the others.
    for (int i = 0; i < 20000 || idles < 300 || blocks < 300; ++i) {
        if (i % 500 == 0) dispatch(vst2::kEffSetProgram, 0, intptr_t(random() % 8));
        set(int(random() % kNumCorrectorParams), float(random() % 1000) / 999.0f);
    }
    stop = true;
    audio.join();
    gui.join();

    // The last values, shown after one idle on this thread (now the GUI thread).
    dispatch(vst2::kEffSetProgram, 0, 2);
    setPlain(kParamRatio, 42);
    setPlain(kParamInhibitHotkey, 0);
    setPlain(kParamSelectScale, 1);
    setPlain(kParamScale2, 13);  // LYDIAN
    setPlain(kParamKey, 4);
    setPlain(kParamScaleHotkey, 9);
    idle();
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "42");
    EXPECT_EQ(view(kScale2ButtonView)->getValue(), 1.0f);
    EXPECT_EQ(menuText(kScale2MenuView), "LYDIAN");
    EXPECT_EQ(menuText(kKeyMenuView), "E");
    EXPECT_EQ(menuText(kScaleHotkeyMenuView), "NUM 3");
    EXPECT_EQ(litKeys(), patternToMask(kScalePatterns[13], 4));
    close();
}

}  // namespace
