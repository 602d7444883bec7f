// The scale tables and their functions: masks from patterns and keys, slot names, resolution.
#include <gtest/gtest.h>

#include "par_enum.h"

namespace {

TEST(Scales, PatternToMask) {
    const struct {
        const char* pattern;
        int key;
        int mask;
    } cases[] = {
        {"", 0, 0},
        {"", 7, 0},
        {"cdefgab", 0, 0xAB5},
        {"cdefgab", 2, 0xAD6},
        {"cdefgab", 11, 0xD5A},
        {"B", 0, 0x001},
        {"B", 3, 0x008},
        {"7", 5, 0x020},
        {"cC", 11, 0x801},
        {"cCdDefFgGaAb", 6, 0xFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patternToMask(c.pattern, c.key), c.mask) << '"' << c.pattern << "\" key " << c.key;
}

TEST(Scales, TheSixteenScalesInKeyC) {
    const int masks[16] = {0, 0, 0, 0xFFF, 0xAB5, 0x5AD, 0x9AD, 0xAAD,
                           0x555, 0x4E9, 0x9B3, 0x6AD, 0x5AB, 0xAD5, 0x6B5, 0x56B};
    ASSERT_EQ(scaleCount(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(patternToMask(kScalePatterns[i], 0), masks[i]) << kScaleNames[i];
    EXPECT_STREQ(kScaleNames[6], "HARMONIC MINOR");
    EXPECT_STREQ(kScaleNames[15], "LOCRIAN");
}

TEST(Scales, NamesAndKinds) {
    EXPECT_STREQ(scaleName(0, 2), "USER #1");
    EXPECT_STREQ(scaleName(1, 2), "USER #2");
    EXPECT_STREQ(scaleName(7, 2), "USER #2");
    EXPECT_STREQ(scaleName(1, 4), "MAJOR");
    EXPECT_STREQ(scaleName(0, 16), "");
    EXPECT_EQ(userScaleIndex(), 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(isMidiScale(i), i <= 1) << i;
        EXPECT_EQ(isMidiCorrection(i), i == 1) << i;
    }
}

TEST(Scales, Resolution) {
    EXPECT_EQ(resolveScale(0, 5, 0xAB5).mode, ScaleChoice::kMidiEffect);
    EXPECT_EQ(resolveScale(1, 5, 0xAB5).mode, ScaleChoice::kMidiCorrection);
    for (int key = 0; key < 12; ++key) {
        const ScaleChoice user = resolveScale(2, key, 0xAB5);
        EXPECT_EQ(user.mode, ScaleChoice::kNotes);
        EXPECT_EQ(user.mask, 0xAB5) << key;  // user notes are absolute pitch classes
    }
    EXPECT_EQ(resolveScale(2, 0, 0).mask, 0);
    EXPECT_EQ(resolveScale(4, 2, 0).mask, 0xAD6);
}

TEST(Descriptor, IdentityAndFlags) {
    EXPECT_EQ(kCorrectorDescriptor.numParams, 35);
    EXPECT_EQ(kCorrectorDescriptor.numPrograms, 8);
    EXPECT_EQ(kCorrectorDescriptor.uniqueID, 0x71376d32);
    EXPECT_EQ(kCorrectorDescriptor.flags, 0xEB);  // receives events as well
}

}  // namespace
