// Proves that the engine allocates nothing after init: the global operator new of this test
// program counts every allocation, and the count must not move across process, setParameter,
// setSampleRate, reset and getPitch.
#include <gtest/gtest.h>

#include <vector>

#include "src/VOCO.h"
#include "tests/common/counting_new.h"
#include "tests/common/signals.h"

using countingnew::allocations;

TEST(VoiceCorrectorAllocation, NothingIsAllocatedAfterInit) {
    auto signal = testsig::voice(testsig::noteToHz(56.7), 44100.0, 44100);
    std::vector<float> out(signal.size());
    VoiceCorrector e;
    const long beforeInit = allocations.load();
    e.init(44100.0f);
    EXPECT_GT(allocations.load(), beforeInit);  // the counter does see the engine's allocations

    const long afterInit = allocations.load();
    const int half = static_cast<int>(signal.size() / 2);
    e.process(signal.data(), half, out.data(), false);
    e.setParameter("allowed_notes", 1.0f, 0.0f);
    e.setParameter("midi_ctrl", 1.0f, 0.0f);
    e.setParameter("midipitch", 62.0f, 0.0f);
    e.setParameter("corrsmoothf", 5.0f, 0.0f);
    e.setParameter("note_offset_cent", 3.0f, 20.0f);
    e.process(signal.data() + half, half, nullptr, true);
    e.setSampleRate(96000.0f);
    e.reset();
    e.process(signal.data(), half, out.data(), true);
    const float pitch = e.getPitch();
    EXPECT_EQ(allocations.load(), afterInit);
    EXPECT_GT(pitch, 0.0f);
}
