// AllowedNotes and PitchCorrectionLogic: the neighbour table, target choice under masks and
// calibration, the worked example, amount, note offsets, clamping, release and glide, and the
// decision for an empty mask.
#include <gtest/gtest.h>

#include <cmath>

#include "src/ALLOWED_NOTES.h"
#include "src/PCLOGIC.h"

namespace {

constexpr float kRate = 44100.0f;

float semitones(double s) { return static_cast<float>(std::pow(2.0, s / 12.0)); }

// A logic at 44100 Hz whose release is 0, so that every update is engaged at once.
class LogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        logic.init(kRate);
        logic.setParameter("nqpoffs", 0.0f, 0.0f);
    }
    PitchCorrectionLogic logic;
};

}  // namespace

TEST(AllowedNotes, NeighboursOfTheDefaultMask) {
    AllowedNotes notes;
    EXPECT_EQ(notes.mask, 2741);
    //                     C   C#  D   D#  E   F   F#  G   G#  A   A#  B
    const int down[12] = {0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0};
    const int up[12] = {2, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 1};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(notes.down(k), down[k]) << k;
        EXPECT_EQ(notes.up(k), up[k]) << k;
    }
}

TEST(AllowedNotes, MaskKeepsTwelveBitsAndFindsFarNeighbours) {
    AllowedNotes notes;
    notes.setMask(0x1001);  // only C survives the mask
    EXPECT_EQ(notes.mask, 1);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(notes.down(k), -k) << k;
        EXPECT_EQ(notes.up(k), 12 - k) << k;
    }
    notes.setMask(1 << 11);  // only B: C's lower neighbour is B below it
    EXPECT_EQ(notes.down(0), -1);
    EXPECT_EQ(notes.up(11), 12);
    notes.setMask(0);
    EXPECT_TRUE(notes.empty());
}

TEST_F(LogicTest, TargetsUnderMasks) {
    struct Case {
        int mask;
        float pitch;
        float target;
    };
    const Case cases[] = {
        {2741, 61.3f, 62.0f},  // the worked example: C sharp + 30 cents goes up to D
        {2741, 61.0f, 62.0f},  // an exact tie goes up
        {2741, 60.9f, 60.0f},
        {2741, 64.6f, 65.0f},  // E + 60 cents: F is allowed
        {2741, 63.2f, 64.0f},  // D sharp + 20 cents: 1.2 below, 0.8 above
        {2741, 69.0f, 69.0f},
        {1, 66.0f, 72.0f},  // only C: F sharp is a tie between 60 and 72
        {1, 65.9f, 60.0f},
        {1, 29.5f, 24.0f},
        {0xfff, 57.49f, 57.0f},
    };
    for (const Case& c : cases) {
        logic.setParameter("allowed_notes", static_cast<float>(c.mask), 0.0f);
        logic.update(c.pitch, 0.0f);
        EXPECT_EQ(logic.target, c.target) << "mask " << c.mask << " pitch " << c.pitch;
        EXPECT_NEAR(logic.targetRatio, semitones(c.target - c.pitch), 2e-6)
            << "mask " << c.mask << " pitch " << c.pitch;
    }
}

TEST_F(LogicTest, WorkedExampleRatio) {
    logic.update(61.3f, 0.0f);
    EXPECT_FLOAT_EQ(logic.targetRatio, 1.0412621f);
}

TEST_F(LogicTest, EmptyMaskLeavesThePitchUncorrected) {
    logic.setParameter("corrsmoothf", 0.0f, 0.0f);  // immediate
    logic.update(61.3f, 0.0f);
    logic.tick();
    ASSERT_NE(logic.ratio, 1.0f);
    logic.setParameter("allowed_notes", 0.0f, 0.0f);
    for (float pitch : {61.3f, 66.0f, 40.2f, 80.7f}) {
        logic.update(pitch, 0.0f);
        EXPECT_EQ(logic.targetRatio, 1.0f) << pitch;
        logic.tick();
        EXPECT_EQ(logic.ratio, 1.0f) << pitch;
    }
    // MIDI targets still apply.
    logic.update(60.0f, 62.0f);
    EXPECT_FLOAT_EQ(logic.targetRatio, semitones(2.0));
    // Allowing notes again resumes correction.
    logic.setParameter("allowed_notes", 2741.0f, 0.0f);
    logic.update(61.3f, 0.0f);
    EXPECT_FLOAT_EQ(logic.targetRatio, 1.0412621f);
}

TEST_F(LogicTest, CalibrationShiftsTheScale) {
    struct Case {
        float hz;
        float shift;
    };
    for (const Case& c : {Case{440.0f, 0.0f}, Case{466.0f, 0.9939f}, Case{415.0f, -1.0127f}}) {
        logic.setParameter("calshift", c.hz, 0.0f);
        EXPECT_NEAR(logic.calShift, c.shift, 1e-4) << c.hz;
        EXPECT_EQ(logic.calShiftHz, c.hz);
    }
    // At A4 = 466 Hz a pitch of 70.0 (A sharp at 440) is an A on the calibrated scale.
    logic.setParameter("calshift", 466.0f, 0.0f);
    logic.update(70.0f, 0.0f);
    EXPECT_EQ(logic.target, 69.0f);
    EXPECT_NEAR(logic.targetRatio, semitones(69.0 - (70.0 - 0.99391)), 2e-6);
}

TEST_F(LogicTest, AmountScalesThePower) {
    struct Case {
        float percent;
        float ratio;
    };
    for (const Case& c : {Case{100.0f, semitones(0.7)}, Case{50.0f, semitones(0.35)},
                          Case{0.0f, 1.0f}}) {
        logic.setParameter("ratio", c.percent, 0.0f);
        logic.update(61.3f, 0.0f);
        EXPECT_NEAR(logic.targetRatio, c.ratio, 2e-6) << c.percent;
    }
    logic.setParameter("ratio", 0.0f, 0.0f);
    logic.update(58.77f, 0.0f);
    EXPECT_EQ(logic.targetRatio, 1.0f);  // exactly 1 whatever the pitch
}

TEST_F(LogicTest, NoteOffsetsMoveTargetsOfOneClass) {
    logic.setParameter("note_offset_cent", 4.0f, 50.0f);
    logic.update(64.0f, 0.0f);  // on E: the target E is half a semitone higher
    EXPECT_NEAR(logic.targetRatio, semitones(0.5), 2e-6);
    logic.update(60.0f, 0.0f);  // C is not moved
    EXPECT_EQ(logic.targetRatio, 1.0f);
    for (float badClass : {12.0f, -1.0f, 100.0f, NAN}) {
        logic.setParameter("note_offset_cent", badClass, 70.0f);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(logic.noteOffset[k], k == 4 ? 0.5f : 0.0f);
    }
    logic.setParameter("note_offset_cent", 11.9f, -20.0f);  // truncated to B
    EXPECT_FLOAT_EQ(logic.noteOffset[11], -0.2f);
}

TEST_F(LogicTest, PowerBeyondSixteenSemitonesIsClamped) {
    logic.update(60.0f, 100.0f);
    EXPECT_EQ(logic.targetRatio, 2.5153f);
    logic.update(60.0f, 30.0f);
    EXPECT_EQ(logic.targetRatio, 0.3968f);
    logic.update(60.0f, 72.0f);                  // inside the clamp
    EXPECT_NEAR(logic.targetRatio, 2.0f, 2e-6);  // the float base is a hair above 2^(1/12)
}

TEST(PitchCorrectionLogic, DerivedTimesAt44100) {
    PitchCorrectionLogic logic;
    logic.init(kRate);
    EXPECT_EQ(logic.releaseSamples, 1323);
    EXPECT_NEAR(logic.glideCoef, 0.00052378f, 1e-8);
    EXPECT_EQ(logic.getParameter("corrsmoothf"), 30.0f);
    EXPECT_EQ(logic.getParameter("nqpoffs"), 0.0f);
    struct Case {
        float ms;
        double coef;
    };
    for (const Case& c : {Case{0.5f, 1.0}, Case{0.0f, 1.0}, Case{1.0f, 1.0 - std::pow(0.5, 1.0 / 44.1)},
                          Case{30.0f, 1.0 - std::pow(0.5, 1.0 / 1323.0)}}) {
        logic.setParameter("corrsmoothf", c.ms, 0.0f);
        EXPECT_FLOAT_EQ(logic.glideCoef, static_cast<float>(c.coef)) << c.ms;
    }
    // A new rate re-derives both from the stored milliseconds.
    logic.setParameter("nqpoffs", 30.0f, 0.0f);
    logic.setSampleRate(96000.0f);
    EXPECT_EQ(logic.releaseSamples, 2880);
    EXPECT_FLOAT_EQ(logic.glideCoef, static_cast<float>(1.0 - std::pow(0.5, 1.0 / 2880.0)));
}

TEST(PitchCorrectionLogic, ReleaseThenEngageThenGlideAndLock) {
    PitchCorrectionLogic logic;
    logic.init(kRate);  // release 1323 samples, glide half-life 30 ms
    // After reset the first update with a nonzero target counts as a change: released first.
    logic.update(61.3f, 0.0f);
    EXPECT_FALSE(logic.engaged);
    EXPECT_EQ(logic.targetRatio, 1.0f);
    for (int i = 0; i < 1322; ++i) {
        logic.tick();
        ASSERT_EQ(logic.ratio, 1.0f);
        if (i % 200 == 0) {
            logic.update(61.3f, 0.0f);  // same target, still within the release
            ASSERT_FALSE(logic.engaged);
            ASSERT_EQ(logic.targetRatio, 1.0f);
        }
    }
    logic.tick();
    logic.update(61.3f, 0.0f);  // the first update after the release engages
    EXPECT_TRUE(logic.engaged);
    EXPECT_FLOAT_EQ(logic.targetRatio, 1.0412621f);
    // Glide: half the distance in 30 ms.
    for (int i = 0; i < 1323; ++i) logic.tick();
    EXPECT_NEAR(logic.ratio, 1.0f + (1.0412621f - 1.0f) * 0.5f, 1e-4);
    // Converge and lock: from then on a new target ratio is followed at once.
    for (int i = 0; i < 20000; ++i) logic.tick();
    EXPECT_EQ(logic.ratio, logic.targetRatio);
    EXPECT_EQ(logic.coefInEffect, 1.0f);
    logic.update(61.35f, 0.0f);  // same target note, slightly different pitch
    logic.tick();
    EXPECT_EQ(logic.ratio, logic.targetRatio);
    // A change of target releases again: the ratio glides back toward 1.
    logic.update(63.2f, 0.0f);
    EXPECT_FALSE(logic.engaged);
    const float before = logic.ratio;
    logic.tick();
    EXPECT_LT(logic.ratio, before);
    EXPECT_GT(logic.ratio, 1.0f);
}

TEST(PitchCorrectionLogic, HoveringAtAMidpointKeepsTheCorrectionReleased) {
    PitchCorrectionLogic logic;
    logic.init(kRate);
    for (int report = 0; report < 200; ++report) {
        logic.update(report % 2 == 0 ? 60.999f : 61.001f, 0.0f);
        for (int i = 0; i < 200; ++i) logic.tick();  // a report every 200 samples
        ASSERT_EQ(logic.ratio, 1.0f) << report;
    }
}

TEST(PitchCorrectionLogic, ImmediateMidiChangesSkipTheRelease) {
    PitchCorrectionLogic logic;
    logic.init(kRate);
    logic.setParameter("corrsmoothf", 0.0f, 0.0f);
    logic.update(60.0f, 62.0f);
    EXPECT_TRUE(logic.engaged);
    EXPECT_FLOAT_EQ(logic.targetRatio, semitones(2.0));
    logic.tick();
    EXPECT_EQ(logic.ratio, logic.targetRatio);
    logic.update(60.0f, 64.0f);
    EXPECT_FLOAT_EQ(logic.targetRatio, semitones(4.0));
    // With a glide the MIDI note change is a change like any other.
    logic.setParameter("corrsmoothf", 30.0f, 0.0f);
    logic.update(60.0f, 65.0f);
    EXPECT_FALSE(logic.engaged);
    EXPECT_EQ(logic.targetRatio, 1.0f);
}

TEST(PitchCorrectionLogic, ReleaseRunsAcrossTheClockWrap) {
    PitchCorrectionLogic logic;
    logic.init(kRate);
    logic.now = SampleClock::kModulus - 500;
    logic.engageAt = logic.now;
    logic.update(61.3f, 0.0f);  // a change: released for 1323 samples, across the wrap
    int engagedAfter = -1;
    for (int i = 1; i <= 3000 && engagedAfter < 0; ++i) {
        logic.tick();
        logic.update(61.3f, 0.0f);
        if (logic.engaged) engagedAfter = i;
    }
    EXPECT_EQ(engagedAfter, 1323);
}

TEST(PitchCorrectionLogic, ResetKeepsParameters) {
    PitchCorrectionLogic logic;
    logic.init(kRate);
    logic.setParameter("allowed_notes", 1.0f, 0.0f);
    logic.setParameter("corrsmoothf", 10.0f, 0.0f);
    logic.update(61.3f, 0.0f);
    for (int i = 0; i < 5000; ++i) logic.tick();
    logic.reset();
    EXPECT_EQ(logic.now, 0);
    EXPECT_EQ(logic.ratio, 1.0f);
    EXPECT_EQ(logic.targetRatio, 1.0f);
    EXPECT_EQ(logic.target, 0.0f);
    EXPECT_EQ(logic.allowedNotes->mask, 1);
    EXPECT_EQ(logic.getParameter("corrsmoothf"), 10.0f);
    logic.tick();  // the first tick locks 1 onto 1
    EXPECT_EQ(logic.coefInEffect, 1.0f);
}
