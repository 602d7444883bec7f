// The program bank under concurrent use, as hosts drive it: an audio thread processing blocks
// with events, automation from a second thread, program changes, renames and copies from a
// third, and a GUI thread reading names and display texts. Built with the thread sanitizer this
// must give no report; in every build no reader may see a half-written name or a value that no
// writer stored.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/framework/host_fixture.h"

using namespace testplug;

namespace {

// A plug-in whose block routine only walks its events; nothing in it is shared across threads.
class QuietPlugin : public PluginBase {
public:
    explicit QuietPlugin(vst2::HostCallback host) : PluginBase(host, &kDescriptor) { setProgram(0); }
    void processBlock(float** inputs, float** outputs, int32_t frames, bool replacing) override {
        while (eventQueue.next()) ++events;
        for (int32_t i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = inputs[0][i];
        (void)replacing;
    }
    int events = 0;  // audio thread only
};

vst2::AEffect* VST2_CALL quietEntry(vst2::HostCallback host) { return (new QuietPlugin(host))->getAeffect(); }

bool allSame(const std::string& s) {
    for (char c : s)
        if (c != s[0]) return false;
    return true;
}

TEST(FrameworkStress, ConcurrentHostThreads) {
    Hosted h(&quietEntry);
    vst2::AEffect* e = h.effect;
    constexpr int kRounds = 20000;
    std::atomic<int> ready{0};
    auto startTogether = [&] {
        ++ready;
        while (ready.load() < 4) std::this_thread::yield();
    };
    std::atomic<int> badNames{0}, badValues{0};

    std::thread audio([&] {
        float in[2][64] = {}, out[2][64] = {};
        float* ins[2] = {in[0], in[1]};
        float* outs[2] = {out[0], out[1]};
        EventList list({EventList::midi(0, 0x90), EventList::midi(10, 0x80)});
        startTogether();
        for (int b = 0; b < kRounds; ++b) {
            e->dispatcher(e, vst2::kEffProcessEvents, 0, 0, list.get(), 0.0f);
            e->processReplacing(e, ins, outs, 64);
            const float v = e->getParameter(e, kMix);
            if (!(v == 0.25f || v == 0.5f || v == 1.0f)) ++badValues;
        }
    });
    std::thread automation([&] {
        auto* plugin = static_cast<QuietPlugin*>(static_cast<vst2::AudioEffect*>(e->object));
        startTogether();
        for (int i = 0; i < kRounds; ++i) {
            e->setParameter(e, kMix, (i & 1) ? 0.5f : 1.0f);
            plugin->setParameterAutomated(kAmount, (i & 1) ? 0.0f : 1.0f);
        }
    });
    std::thread programs([&] {
        std::string a(40, 'a'), b(40, 'b');
        startTogether();
        for (int i = 0; i < kRounds; ++i) {
            e->dispatcher(e, vst2::kEffSetProgram, 0, i % 4, nullptr, 0.0f);
            e->dispatcher(e, vst2::kEffSetProgramName, 0, 0, &((i & 1) ? a : b)[0], 0.0f);
            e->dispatcher(e, vst2::kEffCopyProgram, (i + 1) % 4, 0, nullptr, 0.0f);
        }
    });
    std::thread gui([&] {
        char text[vst2::kScratchTextSize];
        startTogether();
        for (int i = 0; i < kRounds; ++i) {
            for (int32_t p = 0; p < 4; ++p) {
                e->dispatcher(e, vst2::kEffGetProgramNameIndexed, p, 0, text, 0.0f);
                const std::string name = text;
                if (name != "Init" && !(name.size() == 23 && allSame(name))) ++badNames;
            }
            e->dispatcher(e, vst2::kEffGetProgramName, 0, 0, text, 0.0f);
            e->dispatcher(e, vst2::kEffGetParamDisplay, kMix, 0, text, 0.0f);
            const std::string display = text;
            if (display != "0.250000" && display != "0.500000" && display != "1.000000") ++badValues;
        }
    });
    audio.join();
    automation.join();
    programs.join();
    gui.join();
    EXPECT_EQ(badNames.load(), 0);
    EXPECT_EQ(badValues.load(), 0);

    // Once the threads are done, the last value stored is the one read.
    e->setParameter(e, kMix, 0.125f);
    EXPECT_EQ(e->getParameter(e, kMix), 0.125f);
}

}  // namespace
