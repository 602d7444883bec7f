// Setting parameters by the plug-in's own names and display texts: choices, whole numbers,
// on/off, numbers with units, continuous values, and the errors that list what is valid.
#include <gtest/gtest.h>

#include "tests/host/host_test_util.h"
#include "tools/host/param_values.h"
#include "tools/cantorix/scales.h"

using namespace cantorix;
using namespace cantorix::tools;

namespace {

struct Fixture {
    std::unique_ptr<host::PluginModule> module = host::PluginModule::load(hosttest::fixture("good"));
    std::unique_ptr<host::PluginInstance> plugin = host::PluginInstance::create(*module);
};

}  // namespace

TEST(ParamValues, MatchesNamesAndDisplayTexts) {
    Fixture f;
    const struct {
        const char* assignment;
        const char* display;  // what the plug-in shows afterwards
    } cases[] = {
        {"Key=D#", "D#"},
        {"key = d#", "D#"},                            // case and blanks
        {"Scale#1=HARMONIC MINOR", "HARMONIC MINOR"},  // a choice with a blank in it
        {"Scale#1=midi effect", "MIDI EFFECT"},        // the first choice (normalised 0)
        {"Key=B", "B"},                                // the last choice (normalised 1)
        {"Mute=on", "on"},
        {"Mute=off", "off"},
        {"Gain=80", "80"},
        {"Gain=80%", "80"},  // with the unit label
        {"Gain=0", "0"},
        {"Gain=100", "100"},
        {"Gain=37.4", "37"},  // nearest whole number that the plug-in shows
        {"Midi channel=16", "16"},
        {"Midi channel=7", "7"},
        {"Drive=3.5", "3.500000"},  // a continuous parameter, by number
        {"Drive=-12 dB", "-12.000000"},
        {"Select scale=#2", "#2"},
    };
    for (const auto& c : cases) {
        const ParameterSetting s = applySetting(*f.plugin, c.assignment);
        EXPECT_EQ(s.display, c.display) << c.assignment;
        EXPECT_EQ(f.plugin->paramDisplay(s.index), c.display) << c.assignment;
    }
}

TEST(ParamValues, ChoiceValuesAreInsideTheirStep) {
    // A choice is set to the middle of the values that show it, or to an end of the range,
    // so that the plug-in's rounding cannot move it to a neighbour.
    Fixture f;
    for (int k = 0; k < 12; ++k) {
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const ParameterSetting s = applySetting(*f.plugin, std::string("Key=") + names[k]);
        EXPECT_NEAR(s.value, k / 11.0f, 0.2f / 11.0f) << names[k];
    }
    EXPECT_EQ(applySetting(*f.plugin, "Key=C").value, 0.0f);
    EXPECT_EQ(applySetting(*f.plugin, "Key=B").value, 1.0f);
    EXPECT_NEAR(applySetting(*f.plugin, "Gain=80").value, 0.8f, 1e-4f);
}

TEST(ParamValues, UnknownNamesAndValuesListTheValidOnes) {
    Fixture f;
    const struct {
        const char* assignment;
        const char* message;
    } cases[] = {
        {"Colour=red", "unknown parameter \"Colour\"; the plug-in's parameters: Gain, Mute, Scale#1, Key"},
        {"Key=H", "Key: no value \"H\"; valid values: C, C#, D, D#, E, F, F#, G, G#, A, A#, B"},
        {"Mute=maybe", "valid values: off, on"},
        {"Scale#1=LYDIAN", "valid values: MIDI EFFECT, CHROMATIC, MAJOR, HARMONIC MINOR"},
        {"Gain=150", "Gain: no value \"150\"; valid values: a number from 0 to 100 %"},
        {"Drive=loud", "a number from -12.000000 to 12.000000 dB"},
        {"Gain", "expected NAME=VALUE"},
        {"=3", "expected NAME=VALUE"},
    };
    for (const auto& c : cases) {
        try {
            applySetting(*f.plugin, c.assignment);
            ADD_FAILURE() << c.assignment << ": accepted";
        } catch (const host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A failed setting leaves the parameter as it was.
    EXPECT_EQ(f.plugin->paramDisplay(0), "100");
}

TEST(ParamValues, ScaleNotesFollowThePluginsDisplays) {
    Fixture f;
    applySetting(*f.plugin, "Scale#1=HARMONIC MINOR");
    applySetting(*f.plugin, "Key=D");
    std::string description;
    // D harmonic minor: D E F G A A# C#.
    const int dHarmonicMinor = (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 10) | (1 << 1);
    EXPECT_EQ(activeScaleMask(*f.plugin, &description), dHarmonicMinor);
    EXPECT_EQ(description, "D HARMONIC MINOR");
    applySetting(*f.plugin, "Scale#1=MIDI EFFECT");
    EXPECT_EQ(activeScaleMask(*f.plugin), 0);
    EXPECT_EQ(scaleMaskInC("major"), 0xAB5);
    EXPECT_EQ(keyFromName("Bb"), 10);
    EXPECT_EQ(keyFromName("H"), -1);
}
