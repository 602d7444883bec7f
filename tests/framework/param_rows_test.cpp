// Parameter rows: the mapping between normalised and plain values, defaults and display texts,
// checked on the rows themselves and, for the texts, through the host's display opcode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/framework/host_fixture.h"

using testplug::kRows;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string displayOf(const ParamDescriptor& row, float n) {
    char text[kDisplayTextSize];
    row.formatDisplay(n, text);
    return text;
}

struct PlainCase {
    int32_t row;
    float normalized;
    float plain;
    const char* text;
};

// One table for toPlain and formatDisplay; the display is also read through the host opcode after
// storing the value through the record's setParameter (which clamps as toPlain does).
const PlainCase kPlainCases[] = {
    {testplug::kAmount, 0.504f, 50.0f, "50"},
    {testplug::kAmount, 0.505f, 51.0f, "51"},  // 50.5 in single precision, then halves go up
    {testplug::kAmount, 0.0f, 0.0f, "0"},
    {testplug::kAmount, 1.0f, 100.0f, "100"},
    {testplug::kSwitch, 0.0f, 0.0f, "off"},
    {testplug::kSwitch, 0.4999f, 0.0f, "off"},
    {testplug::kSwitch, 0.5f, 1.0f, "on"},
    {testplug::kSwitch, 1.0f, 1.0f, "on"},
    {testplug::kChannel, 0.0f, 1.0f, "1"},
    {testplug::kChannel, 1.0f, 16.0f, "16"},
    {testplug::kChannel, -0.3f, 1.0f, "1"},
    {testplug::kChannel, 1.7f, 16.0f, "16"},
    {testplug::kTuning, 25.0f / 51.0f, 440.0f, "440"},
    {testplug::kMix, 0.5f, 0.5f, "0.500000"},
    {testplug::kMix, 0.25f, 0.25f, "0.250000"},
    {testplug::kMode, 3.0f / 15.0f, 3.0f, "M3"},
    {testplug::kMode, 3.4f / 15.0f, 3.0f, "M3"},
    {testplug::kMode, 1.0f, 15.0f, "M15"},
    {testplug::kGain, 0.0f, 0.0f, "-inf"},
    {testplug::kGain, 0.05f, 0.0005f, "-66.0"},  // linear fade below the knee: half of -60 dB
    {testplug::kGain, 0.1f, 0.001f, "-60.0"},
    {testplug::kGain, 0.85f, 1.0f, "+0.0"},
    {testplug::kGain, 1.0f, 3.9810717f, "+12.0"},
    {testplug::kGain, 2.0f, 3.9810717f, "+12.0"},
    // Non-finite normalised values count as 0 in the row's conversions.
    {testplug::kAmount, kNaN, 0.0f, "0"},
    {testplug::kChannel, kInf, 1.0f, "1"},
    {testplug::kMix, -kInf, 0.0f, "0.000000"},
    {testplug::kGain, kNaN, 0.0f, "-inf"},
};

TEST(ParamRows, PlainValuesAndDisplayTexts) {
    Hosted h;
    for (const PlainCase& c : kPlainCases) {
        const ParamDescriptor& row = kRows[c.row];
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(c.normalized));
        EXPECT_NEAR(row.toPlain(c.normalized), c.plain, std::fabs(c.plain) * 1e-6f);
        EXPECT_EQ(displayOf(row, c.normalized), c.text);
        // Through the host a non-finite value is ignored: the display stays as it was.
        const std::string before = h.display(c.row);
        h.set(c.row, c.normalized);
        EXPECT_EQ(h.display(c.row), std::isfinite(c.normalized) ? c.text : before);
    }
}

struct NormalizedCase {
    int32_t row;
    float plain;
    float normalized;
};

const NormalizedCase kNormalizedCases[] = {
    {testplug::kChannel, 16.0f, 1.0f},
    {testplug::kChannel, 1.0f, 0.0f},
    {testplug::kTuning, 440.0f, 25.0f / 51.0f},
    {testplug::kMode, 3.0f, 3.0f / 15.0f},
    {testplug::kMode, 3.4f, 3.4f / 15.0f},  // not snapped to a whole step
    {testplug::kAmount, 150.0f, 1.0f},      // outside the range: exactly 0 or 1
    {testplug::kAmount, -5.0f, 0.0f},
    {testplug::kAmount, kNaN, 0.0f},
    {testplug::kAmount, kInf, 1.0f},
    {testplug::kGain, 1.0f, 0.85f},
    {testplug::kGain, 0.001f, 0.1f},
    {testplug::kGain, 0.0005f, 0.05f},
    {testplug::kGain, 10.0f, 1.0f},  // above the gain of +12 dB
    {testplug::kGain, -1.0f, 0.0f},
    {testplug::kGain, kNaN, 0.0f},
    {testplug::kGain, kInf, 1.0f},
};

TEST(ParamRows, NormalizedValues) {
    for (const NormalizedCase& c : kNormalizedCases) {
        SCOPED_TRACE(std::string(kRows[c.row].name) + " of " + std::to_string(c.plain));
        EXPECT_FLOAT_EQ(kRows[c.row].toNormalized(c.plain), c.normalized);
    }
    EXPECT_EQ(kRows[testplug::kAmount].toNormalized(150.0f), 1.0f);
    EXPECT_EQ(kRows[testplug::kAmount].toNormalized(-5.0f), 0.0f);
}

TEST(ParamRows, Defaults) {
    EXPECT_EQ(kRows[testplug::kTuning].defaultNormalized(), 25.0f / 51.0f);
    EXPECT_EQ(displayOf(kRows[testplug::kTuning], kRows[testplug::kTuning].defaultNormalized()), "440");
    EXPECT_FLOAT_EQ(kRows[testplug::kGain].defaultNormalized(), 0.85f);  // 0 dB
    EXPECT_EQ(kRows[testplug::kMix].defaultNormalized(), 0.25f);
    EXPECT_EQ(displayOf(kRows[testplug::kMode], kRows[testplug::kMode].defaultNormalized()), "M3");
}

// A plain value typed in and shown again gives the text of that value, for every whole step of
// the stepped rows and on a grid of the others.
TEST(ParamRows, TextRoundTrips) {
    for (const ParamDescriptor& row : kRows) {
        SCOPED_TRACE(row.name);
        if (row.kind == kInteger || row.kind == kEnumerated) {
            for (int k = static_cast<int>(row.minValue); k <= static_cast<int>(row.maxValue); ++k) {
                const float n = row.toNormalized(static_cast<float>(k));
                EXPECT_EQ(row.toPlain(n), static_cast<float>(k));
                EXPECT_EQ(displayOf(row, n), row.kind == kInteger ? std::to_string(k) : row.enumNames[k]);
            }
        } else if (row.kind == kContinuous) {
            for (int k = 0; k <= 100; ++k) {
                const float p = row.minValue + (row.maxValue - row.minValue) * k / 100.0f;
                EXPECT_NEAR(row.toPlain(row.toNormalized(p)), p, 1e-6f);
            }
        } else {
            for (int tenths = -600; tenths <= 120; tenths += 5) {
                char expected[16];
                std::snprintf(expected, sizeof expected, "%+.1f", tenths / 10.0);
                const float gain = static_cast<float>(std::pow(10.0, tenths / 200.0));
                EXPECT_EQ(displayOf(row, row.toNormalized(gain)), expected) << tenths;
            }
        }
    }
}

TEST(ParamRows, FormatDisplayHonoursTheBufferSize) {
    char text[4] = {'x', 'x', 'x', 'x'};
    kRows[testplug::kMix].formatDisplay(0.5f, text, sizeof text);
    EXPECT_STREQ(text, "0.5");
    kRows[testplug::kSwitch].formatDisplay(0.0f, text, 2);
    EXPECT_STREQ(text, "o");
}

// Rows the table does not describe safely still never index outside their names.
TEST(ParamRows, MalformedRowsGiveEmptyTexts) {
    const ParamDescriptor noNames = {0.0f, 0.0f, 3.0f, "n", "", kEnumerated, nullptr};
    const ParamDescriptor badKind = {0.0f, 0.0f, 1.0f, "k", "", 9, nullptr};
    const ParamDescriptor huge = {0.0f, 0.0f, 1e30f, "h", "", kInteger, nullptr};
    EXPECT_EQ(displayOf(noNames, 0.5f), "");
    EXPECT_EQ(displayOf(badKind, 0.5f), "");
    EXPECT_EQ(displayOf(huge, 1.0f), "2147483647");  // saturated, not an undefined conversion
}

}  // namespace
