// The host's table of named scales (tools/analysis/scales.cpp, for reports and for judging a
// take) and the plug-in's scale patterns (src/par_enum.cpp) describe the same scales: every
// pattern scale of the plug-in, by its choice name, has the same notes in both, in every key.
#include <gtest/gtest.h>

#include <string>

#include "src/par_enum.h"
#include "tools/cantorix/scales.h"

TEST(ScaleTables, HostAndPlugInAgreeOnEveryPatternScale) {
    int compared = 0;
    for (int s = 0; s < kNumScales; ++s) {
        const std::string name = kScaleNames[s];
        if (kScalePatterns[s][0] == '\0') {
            // MIDI EFFECT, MIDI CORRECTION and USER have no fixed notes.
            EXPECT_LE(cantorix::tools::scaleMaskInC(name), 0) << name;
            continue;
        }
        for (int key = 0; key < 12; ++key) {
            const int host = cantorix::tools::transposeMask(cantorix::tools::scaleMaskInC(name), key);
            EXPECT_EQ(host, patternToMask(kScalePatterns[s], key)) << name << " in key " << key;
        }
        ++compared;
    }
    EXPECT_EQ(compared, kNumScales - 3);
}
