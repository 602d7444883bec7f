// PitchShifter: the 300-sample delay, re-pitching a sine up and down with period splices, the
// splice length rules, the latch during a crossfade, and every distance staying inside the ring
// at extreme rates and ratios.
#include <gtest/gtest.h>

#include <vector>

#include "src/PITCHSHIFT.h"
#include "tests/common/signals.h"

using namespace testsig;

namespace {

// Samples by which the reader lags the writer, in (0, 4096) while everything is inside the ring.
double lag(const PitchShifter& s) {
    double d = s.writeIndex - s.readPos;
    if (d <= 0.0) d += PitchShifter::kRingSize;
    return d;
}

}  // namespace

TEST(PitchShifter, AtRatioOneTheInputComesOut300SamplesLater) {
    PitchShifter s;
    s.init(44100.0f);
    for (int n = 0; n < 5000; ++n) {
        const float out = s.tick(static_cast<float>(n + 1) * 0.001f);
        if (n < 300)
            ASSERT_EQ(out, 0.0f) << n;
        else
            ASSERT_EQ(out, static_cast<float>(n - 300 + 1) * 0.001f) << n;
    }
}

TEST(PitchShifter, ResampledSineHasTheNewFrequencyWithPeriodSplices) {
    struct Case {
        float ratio;
        double hz;
        float jump;
    };
    for (const Case& c : {Case{1.2f, 264.0, 200.45f}, Case{0.8f, 176.0, -200.45f}}) {
        PitchShifter s;
        s.init(44100.0f);
        s.setRatio(c.ratio);
        s.setPeriod(200.45f);
        s.setRatio(c.ratio);
        EXPECT_EQ(s.jump, c.jump);
        const auto in = sine(220.0, 44100.0, 44100);
        std::vector<float> out(in.size());
        int splices = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const int before = s.fadeStep;
            out[i] = s.tick(in[i]);
            splices += before == PitchShifter::kFadeLength - 1 && s.fadeStep == 0;
            ASSERT_GT(lag(s), 0.0);
            ASSERT_LT(lag(s), PitchShifter::kRingSize);
        }
        EXPECT_NEAR(zeroCrossingHz(out, 4410, 44100, 44100.0), c.hz, 0.05) << c.ratio;
        EXPECT_NEAR(splices, 44, 2) << c.ratio;  // one splice of a period about every 1000 samples
        // Away from the splices the output is a clean sine of the new frequency: its samples
        // never leave the input's range.
        for (float y : out) ASSERT_LE(std::fabs(y), 0.5f + 1e-6f);
    }
}

TEST(PitchShifter, SpliceIsTheSmallestPeriodMultipleOfAtLeast101Samples) {
    struct Case {
        float ratioBefore;
        float period;
        float jump;
    };
    const Case cases[] = {
        {1.2f, 50.0f, 150.0f}, {1.2f, 120.0f, 120.0f}, {1.2f, 100.0f, 200.0f}, {1.2f, 101.0f, 101.0f}, {0.8f, 50.0f, -150.0f}, {0.8f, 200.45f, -200.45f}, {1.2f, 0.7f, 101.5f},  // 145 periods of 0.7 (each sum a float)
    };
    for (const Case& c : cases) {
        PitchShifter s;
        s.init(44100.0f);
        s.setRatio(c.ratioBefore);
        s.setPeriod(c.period);
        EXPECT_NEAR(s.jump, c.jump, 1e-3) << c.period;
    }
}

TEST(PitchShifter, RatioOrientsTheSpliceAndOneRestoresTheDefault) {
    PitchShifter s;
    s.init(44100.0f);
    EXPECT_EQ(s.defaultJump, 882.0f);
    s.setRatio(1.1f);
    s.setPeriod(200.0f);
    EXPECT_EQ(s.jump, 200.0f);
    s.setRatio(0.9f);
    EXPECT_EQ(s.jump, -200.0f);
    s.setRatio(0.95f);
    EXPECT_EQ(s.jump, -200.0f);
    s.setRatio(1.3f);
    EXPECT_EQ(s.jump, 200.0f);
    s.setRatio(1.0f);
    EXPECT_EQ(s.jump, 882.0f);
}

TEST(PitchShifter, PeriodsOutsideTheRingAreIgnored) {
    for (float p : {0.0f, -5.0f, 0.5f, 5000.0f, NAN, INFINITY}) {
        PitchShifter s;
        s.init(44100.0f);
        s.setRatio(1.2f);
        s.setPeriod(p);
        EXPECT_EQ(s.jump, 882.0f) << p;
    }
}

TEST(PitchShifter, RatioChangeDuringACrossfadeWaitsForItsEnd) {
    PitchShifter s;
    s.init(44100.0f);
    s.setRatio(1.5f);
    s.setPeriod(150.0f);
    s.setRatio(1.5f);
    const auto in = sine(294.0, 44100.0, 20000);
    size_t i = 0;
    while (s.fadeStep == 0) s.tick(in[i++]);  // into the first crossfade
    s.setRatio(0.8f);
    while (s.fadeStep != 0) {
        EXPECT_EQ(s.activeRatio, 1.5f);
        EXPECT_EQ(s.activeJump, 150.0f);
        s.tick(in[i++]);
    }
    s.tick(in[i++]);
    EXPECT_EQ(s.activeRatio, 0.8f);
    EXPECT_EQ(s.activeJump, -150.0f);
}

// A slower stretch ends with a forward splice that leaves the reader a few dozen samples behind
// the writer; a rest at ratio 1 keeps it there. When the voice comes back and the ratio jumps
// far up, the splice that starts at once lets the reader pass the writer before it ends. It
// must still end (the reader back by the splice), not stop half done with the reader a ring
// behind, playing the rest again while the voice is loud. Checked in single steps and in blocks.
TEST(PitchShifter, CrossfadeThatPassesTheWriterStillEndsItsSplice) {
    for (const bool blocks : {false, true}) {
        SCOPED_TRACE(blocks ? "blocks" : "single steps");
        PitchShifter s;
        s.init(44100.0f);
        const auto voice = sine(196.0, 44100.0, 3000);
        s.setPeriod(150.0f);
        s.setRatio(0.6f);
        size_t i = 0;
        for (int splices = 0; splices < 2; ++splices) {  // the second starts from 160 behind
            while (s.fadeStep == 0) s.tick(voice[i++]);
            while (s.fadeStep != 0) s.tick(voice[i++]);
        }
        ASSERT_LT(lag(s), 64.0 * 1.4);  // close enough for ratio 2.4 to pass the writer
        s.setRatio(1.0f);
        for (int n = 0; n < 5000; ++n) s.tick(0.0f);     // the rest fills the ring
        for (int n = 0; n < 300; ++n) s.tick(voice[n]);  // the voice comes back at ratio 1
        s.setPeriod(225.0f);
        std::vector<float> out(2000);
        if (blocks) {
            s.run(voice.data() + 300, out.data(), static_cast<int>(out.size()), 2.4f);
        } else {
            s.setRatio(2.4f);
            for (size_t n = 0; n < out.size(); ++n) {
                out[n] = s.tick(voice[300 + n]);
                if (s.fadeStep == 0) {
                    ASSERT_LT(lag(s), 400.0) << n;  // between splices: never a ring behind
                }
            }
        }
        EXPECT_LT(lag(s), 400.0);
        int silent = 0;
        for (float y : out) silent += y == 0.0f;
        EXPECT_LT(silent, 4);  // a sine's few exact zeros at most, never a stretch of the rest
    }
}

TEST(PitchShifter, DefaultSpliceStaysInsideTheRingAtEveryRate) {
    struct Case {
        float rate;
        float defaultJump;
    };
    const Case cases[] = {{8000.0f, 160.0f}, {44100.0f, 882.0f}, {96000.0f, 1920.0f}, {192000.0f, 3840.0f}, {204800.0f, 3840.0f}, {384000.0f, 3840.0f}};
    for (const Case& c : cases) {
        PitchShifter s;
        s.init(c.rate);
        EXPECT_EQ(s.defaultJump, c.defaultJump) << c.rate;
        // Extreme ratios with the default splice: the reader never reaches or passes the writer.
        for (float ratio : {2.5153f, 0.3968f}) {
            s.reset();
            s.setRatio(ratio);
            const auto in = sine(1000.0, c.rate, 40000);
            int splices = 0;
            for (float x : in) {
                const int before = s.fadeStep;
                const float y = s.tick(x);
                ASSERT_LE(std::fabs(y), 0.5f + 1e-6f);
                ASSERT_GT(lag(s), 0.0) << c.rate << " " << ratio;
                ASSERT_LT(lag(s), PitchShifter::kRingSize) << c.rate << " " << ratio;
                splices += before == PitchShifter::kFadeLength - 1 && s.fadeStep == 0;
            }
            EXPECT_GT(splices, 3) << c.rate << " " << ratio;
        }
    }
}

TEST(PitchShifter, ResetEmptiesTheRingAndRestoresTheDelay) {
    PitchShifter s;
    s.init(44100.0f);
    s.setRatio(1.3f);
    for (int i = 0; i < 3000; ++i) s.tick(0.25f);
    s.reset();
    EXPECT_EQ(s.writeIndex, 300);
    EXPECT_EQ(s.readPos, 0.0);
    EXPECT_EQ(s.ratio, 1.0f);
    EXPECT_EQ(s.jump, 882.0f);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(s.tick(1.0f), 0.0f);
    EXPECT_EQ(s.tick(1.0f), 1.0f);
}

TEST(PitchShifter, BlockStepsMatchSingleCalls) {
    const auto in = sine(220.0, 44100.0, 30000);
    PitchShifter single, block;
    single.init(44100.0f);
    block.init(44100.0f);
    PitchShifter::Running r = block.load();
    for (size_t i = 0; i < in.size(); ++i) {
        const float ratio = i < 10000 ? 1.25f : (i < 20000 ? 0.8f : 1.0f);
        if (i % 4000 == 0) {
            single.setPeriod(200.45f);
            block.periodOn(r, 200.45f);
        }
        single.setRatio(ratio);
        block.ratioOn(r, ratio);
        ASSERT_EQ(block.tickOn(r, in[i]), single.tick(in[i])) << i;
    }
    block.store(r);
    EXPECT_EQ(block.readPos, single.readPos);
    EXPECT_EQ(block.jump, single.jump);
}
