// PitchTracker and its period evaluation: a sawtooth with a known period, signals too weak to
// count, silence and the voicing hold, single crossings, the clock wrap, smoothing, the jump
// rule and the period range.
#include <gtest/gtest.h>

#include <vector>

#include "tests/common/signals.h"
#include "vst/PITCHTRACK.h"

using namespace testsig;

namespace {

struct Acceptance {
    int sample;
    float period;
    float pitch;
};

// Feeds the signal and lists every sample at which the tracker reported a voiced change.
std::vector<Acceptance> acceptances(PitchTracker& t, const std::vector<float>& v) {
    std::vector<Acceptance> out;
    for (int i = 0; i < static_cast<int>(v.size()); ++i)
        if (t.tick(v[i]) && !t.unvoiced) out.push_back({i, t.period, t.pitch});
    return out;
}

}  // namespace

TEST(PitchTracker, RateDependentValuesAt44100) {
    PitchTracker t;
    t.init(44100.0f);
    EXPECT_NEAR(t.slopeThreshold, 0.000915527f, 1e-9);
    EXPECT_NEAR(t.evalThreshold, 1.0f / 409.6f, 1e-9);
    EXPECT_FLOAT_EQ(t.maxPeriod, 1093.75f);
    EXPECT_NEAR(t.logSampleRate, 10.6942f, 1e-4);
    EXPECT_EQ(t.holdSamples, 2205);
}

TEST(PitchTracker, SawtoothAt220HzGivesItsPeriodAndNote) {
    PitchTracker t;
    t.init(44100.0f);
    const double period = 44100.0 / 220.0;  // 200.45
    const auto acc = acceptances(t, sawtooth(220.0, 44100.0, 44100, 0.5));
    ASSERT_FALSE(acc.empty());
    EXPECT_LT(acc.front().sample, 4 * period);
    EXPECT_GT(acc.size(), 200u);  // about one acceptance per period, never lost
    for (const Acceptance& a : acc) {
        ASSERT_NEAR(a.period, period, 0.1) << "at sample " << a.sample;
        ASSERT_NEAR(a.pitch, 57.0, 0.01) << "at sample " << a.sample;
    }
    EXPECT_FALSE(t.unvoiced);
}

TEST(PitchTracker, TooWeakSignalsStayUnvoiced) {
    // 0.02: the falling crossings are major but below the evaluation threshold;
    // 0.01: no crossing even passes the slope threshold. Crossings are recorded either way.
    for (double amp : {0.02, 0.01}) {
        PitchTracker t;
        t.init(44100.0f);
        const auto v = sawtooth(220.0, 44100.0, 22050, amp);
        int crossings = 0, majors = 0;
        float steepestMajor = 0.0f;
        for (float x : v) {
            const int before = t.writeIndex;
            t.tick(x);
            if (t.writeIndex != before) {
                ++crossings;
                const CrossingRecord& r = t.crossings[t.writeIndex];
                if (r.major != 0.0f) {
                    ++majors;
                    steepestMajor = std::max(steepestMajor, std::fabs(r.slope));
                }
            }
            ASSERT_TRUE(t.unvoiced);
        }
        EXPECT_GT(crossings, 200) << amp;
        if (amp == 0.02) {
            EXPECT_GT(majors, 100);
            EXPECT_LE(steepestMajor, t.evalThreshold);
        } else {
            EXPECT_EQ(majors, 0);
        }
    }
}

TEST(PitchTracker, SilenceReportsUnvoicedOnceAndRecordsNoCrossing) {
    PitchTracker t;
    t.init(44100.0f);
    EXPECT_TRUE(t.tick(0.0f));
    EXPECT_TRUE(t.unvoiced);
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(t.tick(0.0f));
    EXPECT_EQ(t.writeIndex, 0);
    EXPECT_TRUE(t.unvoiced);
}

TEST(PitchTracker, ConstantNegativeInputCrossesOnceOnItsFirstSample) {
    PitchTracker t;
    t.init(44100.0f);
    t.tick(-0.5f);
    EXPECT_EQ(t.writeIndex, 1);
    EXPECT_LT(t.crossings[1].slope, 0.0f);
    EXPECT_EQ(t.crossings[1].time, 0);
    for (int i = 0; i < 5000; ++i) t.tick(-0.5f);
    EXPECT_EQ(t.writeIndex, 1);
    EXPECT_TRUE(t.unvoiced);
}

TEST(PitchTracker, ExactZeroAfterNegativeIsARisingCrossing) {
    struct Case {
        float previous;
        bool crossing;
    };
    for (const Case& c : {Case{-0.5f, true}, Case{0.5f, false}, Case{0.0f, false}}) {
        PitchTracker t;
        t.init(44100.0f);
        t.lastFiltered = c.previous;
        t.tick(0.0f);  // zero filter state and input: the filtered value is exactly 0
        EXPECT_EQ(t.writeIndex == 1, c.crossing) << c.previous;
        if (c.crossing) {
            EXPECT_EQ(t.crossings[1].slope, 0.5f);
            EXPECT_EQ(t.crossings[1].exactTime, 0.0);  // exactly on the sample: no wrap
        }
    }
}

TEST(PitchTracker, CrossingAtClockZeroInterpolatesToJustBelowTheWrap) {
    PitchTracker t;
    t.init(44100.0f);
    t.lastFiltered = -0.001f;
    t.tick(1.0f);
    ASSERT_EQ(t.writeIndex, 1);
    const CrossingRecord& r = t.crossings[1];
    EXPECT_EQ(r.time, 0);
    EXPECT_GT(r.exactTime, 262143.0);
    EXPECT_LT(r.exactTime, 262144.0);
}

TEST(PitchTracker, PeriodsStayRightAcrossTheClockWrap) {
    PitchTracker t;
    t.init(44100.0f);
    t.clock = SampleClock::kModulus - 3000;
    const auto acc = acceptances(t, sawtooth(220.0, 44100.0, 8000, 0.5));
    int afterWrap = 0;
    for (const Acceptance& a : acc) {
        ASSERT_NEAR(a.period, 44100.0 / 220.0, 0.1) << "at sample " << a.sample;
        afterWrap += a.sample >= 3000;
    }
    EXPECT_GT(afterWrap, 20);
    EXPECT_LT(t.clock, 8000);
}

TEST(PitchTracker, TurnsUnvoicedOneHoldAfterTheLastAcceptance) {
    PitchTracker t;
    t.init(44100.0f);
    auto v = sawtooth(220.0, 44100.0, 4410, 0.5);
    int lastAcceptedTime = -1;
    for (float x : v)
        if (t.tick(x) && !t.unvoiced) lastAcceptedTime = t.current->time;
    ASSERT_GE(lastAcceptedTime, 0);
    int turned = -1;
    for (int i = 0; i < 5000 && turned < 0; ++i) {
        const int clockNow = t.clock;
        if (t.tick(0.0f)) {
            ASSERT_TRUE(t.unvoiced);
            turned = clockNow;
        }
    }
    // Unvoiced once clock + 1 reaches the hold armed at the last accepted crossing.
    EXPECT_EQ(turned + 1, lastAcceptedTime + t.holdSamples);
}

TEST(PitchTracker, TrackSmoothIsClampedAndSetsTheCoefficient) {
    struct Case {
        float value, stored, coef;
    };
    const Case cases[] = {{150.0f, 100.0f, 1.0f}, {100.0f, 100.0f, 1.0f}, {80.0f, 80.0f, 0.5f}, {0.0f, 0.0f, 1.0f / 32}, {-5.0f, 0.0f, 1.0f / 32}};
    for (const Case& c : cases) {
        PitchTracker t;
        t.init(44100.0f);
        t.setParameter("tracksmooth", c.value);
        EXPECT_EQ(t.trackSmooth, c.stored) << c.value;
        EXPECT_FLOAT_EQ(t.smoothCoef, c.coef) << c.value;
        t.setParameter("other", 0.0f);
        EXPECT_EQ(t.trackSmooth, c.stored);
    }
}

TEST(PitchTracker, SmoothedPitchMovesByTheCoefficientAtEachAcceptance) {
    for (float smooth : {100.0f, 80.0f}) {
        PitchTracker t;
        t.init(44100.0f);
        t.setParameter("tracksmooth", smooth);
        // One semitone up without a gap: small enough for the jump rule.
        auto v = sawtooth(220.0, 44100.0, 8820, 0.5);
        const auto up = sawtooth(220.0 * std::pow(2.0, 1.0 / 12.0), 44100.0, 8820, 0.5);
        v.insert(v.end(), up.begin(), up.end());
        float previous = 0.0f;
        int count = 0;
        for (float x : v) {
            if (t.tick(x) && !t.unvoiced) {
                if (count++ > 0) {
                    ASSERT_NEAR(t.pitch, previous + (t.lastNote - previous) * t.smoothCoef, 1e-5);
                }
                if (smooth == 100.0f) {
                    ASSERT_EQ(t.pitch, t.lastNote);
                }
                previous = t.pitch;
            }
        }
        EXPECT_NEAR(t.pitch, 58.0, 0.02) << smooth;
    }
}

TEST(PitchTracker, LargeJumpWaitsForRestartUnlessSilenceCameFirst) {
    const int stretch = 13230;  // 0.3 s
    for (int gap : {0, 3000}) {
        auto v = sawtooth(noteToHz(60), 44100.0, stretch, 0.5);
        v.insert(v.end(), gap, 0.0f);
        const auto jump = sawtooth(noteToHz(63), 44100.0, stretch, 0.5);
        v.insert(v.end(), jump.begin(), jump.end());
        PitchTracker t;
        t.init(44100.0f);
        const int start = stretch + gap;
        int firstHigh = -1, wentUnvoiced = -1;
        for (int i = 0; i < static_cast<int>(v.size()) && firstHigh < 0; ++i) {
            const bool changed = t.tick(v[i]);
            if (i < start) continue;
            if (changed && t.unvoiced && wentUnvoiced < 0) wentUnvoiced = i;
            if (changed && !t.unvoiced) {
                ASSERT_GT(t.pitch, 62.5) << "the old note must not be reported after the jump";
                firstHigh = i;
                EXPECT_NEAR(t.pitch, 63.0, 0.05);  // a restart takes the note as it is
            }
        }
        ASSERT_GE(firstHigh, 0) << gap;
        if (gap == 0) {
            // Refused by the jump rule until the hold ran out and the tracker restarted.
            EXPECT_GE(wentUnvoiced, start);
            EXPECT_GT(firstHigh, wentUnvoiced);
        } else {
            EXPECT_LT(firstHigh - start, 4 * 44100.0 / noteToHz(63));
        }
    }
}

TEST(PitchTracker, PeriodRangeIsBoundedByMaxPeriodAnd1000Samples) {
    struct Case {
        float rate;
        double hz;
        bool found;
    };
    const Case cases[] = {
        {44100.0f, 45.0, true},     // period 980
        {44100.0f, 43.0, false},    // period 1025.6: beyond the 1000-sample search
        {8000.0f, 45.0, true},      // period 177.8
        {8000.0f, 39.0, false},     // period 205 >= maxPeriod 198.4
        {384000.0f, 440.0, true},   // period 872.7
        {384000.0f, 220.0, false},  // period 1745
    };
    for (const Case& c : cases) {
        PitchTracker t;
        t.init(c.rate);
        const auto acc =
            acceptances(t, sawtooth(c.hz, c.rate, static_cast<int>(c.rate), 0.5));
        EXPECT_EQ(!acc.empty(), c.found) << c.rate << " Hz rate, " << c.hz << " Hz";
        for (const Acceptance& a : acc) {
            ASSERT_NEAR(a.period, c.rate / c.hz, 0.5);
            ASSERT_LT(a.period, t.maxPeriod);
        }
    }
}

TEST(PitchTracker, ResetClearsRunningStateButKeepsParameters) {
    PitchTracker t;
    t.init(44100.0f);
    t.setParameter("tracksmooth", 80.0f);
    acceptances(t, sawtooth(220.0, 44100.0, 4410, 0.5));
    t.reset();
    EXPECT_EQ(t.clock, 0);
    EXPECT_EQ(t.writeIndex, 0);
    EXPECT_EQ(t.pitch, 0.0f);
    EXPECT_EQ(t.period, 0.0f);
    EXPECT_EQ(t.runningSum, 0.0f);
    EXPECT_EQ(t.filterA.y1, 0.0f);
    EXPECT_FALSE(t.unvoiced);
    EXPECT_FLOAT_EQ(t.smoothCoef, 0.5f);
    EXPECT_EQ(t.holdSamples, 2205);
    EXPECT_TRUE(t.tick(0.0f));  // both holds expired at once
    EXPECT_TRUE(t.unvoiced);
}

TEST(PitchTracker, BlockRunsReportWhatSingleTicksReport) {
    // A voice, a silence long enough for the filters to decay through the denormal range and
    // for both holds to run out, and the voice again, in blocks of several sizes.
    auto v = sawtooth(190.0, 44100.0, 12000, 0.4);
    v.resize(30000, 0.0f);
    const auto again = sawtooth(230.0, 44100.0, 10000, 0.4);
    v.insert(v.end(), again.begin(), again.end());
    for (int size : {1, 2, 64, 255, PitchTracker::kMaxBlock}) {
        PitchTracker single, block;
        single.init(44100.0f);
        block.init(44100.0f);
        std::vector<PitchTracker::Report> reports(static_cast<size_t>(size));
        int seen = 0;
        for (size_t pos = 0; pos < v.size(); pos += static_cast<size_t>(size)) {
            const int n = static_cast<int>(std::min(v.size() - pos, static_cast<size_t>(size)));
            const int count = block.run(v.data() + pos, n, reports.data());
            int k = 0;
            for (int i = 0; i < n; ++i) {
                if (!single.tick(v[pos + static_cast<size_t>(i)])) continue;
                ASSERT_LT(k, count) << size << ": sample " << pos + i;
                const PitchTracker::Report& r = reports[static_cast<size_t>(k++)];
                ASSERT_EQ(r.at, i) << size << ": sample " << pos + i;
                ASSERT_EQ(r.unvoiced, single.unvoiced) << pos + i;
                ASSERT_EQ(r.pitch, single.pitch) << pos + i;
                ASSERT_EQ(r.period, single.period) << pos + i;
            }
            ASSERT_EQ(k, count) << size << ": block at " << pos;
            seen += count;
            ASSERT_EQ(block.filterB.y1, single.filterB.y1);
            ASSERT_EQ(block.clock, single.clock);
            ASSERT_EQ(block.risingHoldUntil, single.risingHoldUntil);
            ASSERT_EQ(block.fallingHoldUntil, single.fallingHoldUntil);
        }
        EXPECT_GT(seen, 100) << size;
        EXPECT_FALSE(block.unvoiced);
    }
}
