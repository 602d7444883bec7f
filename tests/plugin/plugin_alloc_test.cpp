// Processing allocates nothing: a counting operator new in this executable (it interposes for
// the loaded plug-in too) sees no allocation while Cantorix.so processes blocks of any size, with
// MIDI events, automation and program changes. Label nosan: the sanitizers bring their own
// allocator.
#include <gtest/gtest.h>

#include "plugin_host.h"
#include "tests/common/counting_new.h"

namespace {

std::atomic<long>& gAllocations = countingnew::allocations;

TEST(Allocation, ProcessingAllocatesNothing) {
    PluginLibrary& library = PluginLibrary::load(CANTORIX_SO);
    const long atStart = gAllocations.load();
    PluginInstance p(library, 44100.0f, 256);
    ASSERT_GT(gAllocations.load(), atStart) << "the counter does not see the plug-in's allocations";
    const std::vector<float> tone = voicedTone(190.0f, 20000);
    std::vector<float> l(tone), r(tone), oL(tone.size()), oR(tone.size());
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {oL.data(), oR.data()};
    // The harness's event storage is sized before counting (the plug-in keeps no copy).
    const std::vector<vst2::VstMidiEvent> events = {
        midiEvent(10, 0x90, 62, 90, 12), midiEvent(20, 0xB0, 1, 64), midiEvent(30, 0xC0, 1, 0),
        midiEvent(40, 0xB0, 126, 0), midiEvent(5000, 0x90, 64, 90)};
    p.sendEvents(events);
    p.process(in, out, 256);

    const long before = gAllocations.load();
    const int sizes[] = {1, 64, 256, 1000, 4096, 9000, 17};
    for (int b = 0; b < 60; ++b) {
        if (b % 4 == 0) p.set(b % 35, float(b % 7) / 6.0f);
        if (b % 9 == 0) p.dispatch(vst2::kEffSetProgram, 0, b % 8);
        if (b % 3 == 0) p.sendEvents(events);
        p.process(in, out, sizes[b % 7], b % 2 == 0);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
}

}  // namespace
