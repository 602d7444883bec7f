// LowPassFilter: reference coefficients, unity gain at DC, silence, denormal flushing and rate
// changes that keep the state.
#include <gtest/gtest.h>

#include <cfloat>

#include "vst/LPF.h"

TEST(LowPassFilter, ReferenceCoefficientsAt44100) {
    LowPassFilter f;
    f.init(44100.0f);
    EXPECT_NEAR(f.a1, 1.9080541f, 1e-7);
    EXPECT_NEAR(f.a2, 0.9148022f, 1e-7);
    EXPECT_NEAR(f.gain, 0.0067481f, 1e-7);
    // The gain comes from the stored coefficients: DC gain is exactly 1.
    EXPECT_EQ(static_cast<double>(f.gain),
              static_cast<double>(f.a2) + (1.0 - static_cast<double>(f.a1)));
}

TEST(LowPassFilter, ConstantInputSettlesAtItselfAtEveryRate) {
    for (float rate : {8000.0f, 44100.0f, 96000.0f, 384000.0f}) {
        for (float c : {1.0f, -0.25f, 0.003f}) {
            LowPassFilter f;
            f.init(rate);
            float y = 0.0f;
            for (int i = 0; i < static_cast<int>(rate); ++i) y = f.tick(c);
            EXPECT_NEAR(y, c, 1e-3 * std::fabs(c)) << "rate " << rate << " c " << c;
        }
    }
}

TEST(LowPassFilter, SilenceStaysSilent) {
    LowPassFilter f;
    f.init(44100.0f);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(f.tick(0.0f), 0.0f);
}

TEST(LowPassFilter, FlushDenormalsZeroesOnlyValuesBelowTheSmallestNormal) {
    struct Case {
        float state;
        float expected;
    };
    const Case cases[] = {
        {1e-39f, 0.0f},
        {-1e-39f, 0.0f},
        {FLT_MIN, FLT_MIN},
        {-FLT_MIN, -FLT_MIN},
        {1e-30f, 1e-30f},
        {0.5f, 0.5f},
        {0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        LowPassFilter f;
        f.init(44100.0f);
        f.y1 = c.state;
        f.y2 = c.state;
        f.flushDenormals();
        EXPECT_EQ(f.y1, c.expected) << c.state;
        EXPECT_EQ(f.y2, c.expected) << c.state;
    }
    EXPECT_EQ(FLT_MIN, 1.17549435e-38f);
}

TEST(LowPassFilter, DecayingStateIsFlushedInsteadOfGoingDenormal) {
    LowPassFilter f;
    f.init(44100.0f);
    f.tick(1.0f);
    for (int i = 0; i < 200000; ++i) {
        f.flushDenormals();
        ASSERT_TRUE(f.y1 == 0.0f || std::fabs(f.y1) >= FLT_MIN) << i;
        ASSERT_TRUE(f.y2 == 0.0f || std::fabs(f.y2) >= FLT_MIN) << i;
        f.tick(0.0f);
    }
    f.flushDenormals();
    EXPECT_EQ(f.y1, 0.0f);
    EXPECT_EQ(f.y2, 0.0f);
}

TEST(LowPassFilter, RateChangeKeepsTheState) {
    LowPassFilter f;
    f.init(44100.0f);
    for (int i = 0; i < 10; ++i) f.tick(0.7f);
    const float y1 = f.y1, y2 = f.y2, a1 = f.a1;
    f.setSampleRate(96000.0f);
    EXPECT_EQ(f.y1, y1);
    EXPECT_EQ(f.y2, y2);
    EXPECT_NE(f.a1, a1);
}

TEST(LowPassFilter, FusedFlushAndTickEqualsFlushThenTick) {
    // y2 already flushed (the state the fused form keeps); y1 anything, denormal included.
    const float y1s[] = {1e-39f, -1e-39f, FLT_MIN, 0.25f, -0.7f, 0.0f};
    const float y2s[] = {0.0f, 0.5f, -FLT_MIN};
    for (float a : y1s) {
        for (float b : y2s) {
            LowPassFilter plain, fused;
            plain.init(44100.0f);
            fused.init(44100.0f);
            plain.y1 = fused.y1 = a;
            plain.y2 = fused.y2 = b;
            for (float x : {0.3f, 0.0f, -1.0f, 1e-30f}) {
                plain.flushDenormals();
                const float expected = plain.tick(x);
                ASSERT_EQ(fused.flushAndTick(x), expected) << a << " " << b;
                ASSERT_EQ(fused.y1, plain.y1);
                ASSERT_EQ(fused.y2, plain.y2);
            }
        }
    }
}
