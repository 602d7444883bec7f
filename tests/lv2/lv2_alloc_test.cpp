// run() allocates nothing: a counting operator new in this executable (it interposes for the
// loaded LV2 binary too) sees no allocation while the bundle's DSP runs blocks of any size with
// MIDI events and port changes. Label nosan: the sanitizers bring their own allocator.
#include <gtest/gtest.h>

#include "../plugin/plugin_host.h"
#include "lv2_host.h"
#include <lv2/midi/midi.h>

#include "tests/common/counting_new.h"

namespace {

TEST(Lv2Allocation, RunAllocatesNothing) {
    Lv2World::get();
    UridMap::get().map(LV2_MIDI__MidiEvent);  // the test host's own map, filled beforehand
    const long atStart = countingnew::allocations.load();
    Lv2Instance fx(44100.0, 1024);
    ASSERT_TRUE(fx.ok());
    ASSERT_GT(countingnew::allocations.load(), atStart)
        << "the counter does not see the plug-in's allocations";
    const std::vector<float> tone = voicedTone(190.0f, 20000);
    std::vector<float> oL(tone.size()), oR(tone.size());
    fx.run(tone.data(), tone.data(), oL.data(), oR.data(), 256);

    // The events' byte vectors are made before counting.
    std::vector<TimedMidi> events[5];
    for (int k = 0; k < 5; ++k)
        events[k] = {{10, {0x90, uint8_t(60 + k), 90}}, {20, {0xB0, 1, uint8_t(20 * k)}}, {30, {0xC0, uint8_t(k % 2)}}, {40, {0xB0, 126, 0}}};

    const long before = countingnew::allocations.load();
    const uint32_t sizes[] = {1, 64, 256, 1000, 4096, 9000, 0, 17};
    for (int b = 0; b < 64; ++b) {
        fx.midi().clear();
        if (b % 3 == 0) {
            for (const TimedMidi& m : events[b % 5]) fx.midi().addMidi(m);
        }
        if (b % 4 == 0) fx.control(5 + uint32_t(b % 35)) = float(b % 3);
        if (b % 8 == 0) fx.control("scale1") = float(b % 16);
        fx.run(tone.data(), tone.data(), oL.data(), oR.data(), sizes[b % 8]);
    }
    EXPECT_EQ(countingnew::allocations.load() - before, 0);
}

}  // namespace
