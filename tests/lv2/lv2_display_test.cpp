// The display outputs carry what the panel shows: the input's pitch class and cents from the
// plug-in's meter, and the MIDI target note (only in the MIDI scales).
#include <gtest/gtest.h>

#include "../plugin/plugin_host.h"
#include "lv2_host.h"

namespace {

TEST(Lv2Display, MeterAndMidiNoteReachTheOutputPorts) {
    Lv2Instance fx;
    EXPECT_EQ(fx.control("pitch_class"), -100.0f);  // the port defaults before any run
    const std::vector<float> a4 = voicedTone(440.0f, 22050);
    fx.render(a4, 512);
    EXPECT_EQ(fx.control("pitch_class"), 9.0f);  // A
    EXPECT_GE(fx.control("cents"), -50.0f);
    EXPECT_LE(fx.control("cents"), 50.0f);
    EXPECT_EQ(fx.control("midi_note"), -1.0f);

    // A note outside the MIDI scales is not shown; in MIDI EFFECT it is, until CC 126.
    fx.render(a4, 512, {{100, {0x90, 60, 100}}});
    EXPECT_EQ(fx.control("midi_note"), -1.0f);
    fx.control("scale1") = 0.0f;  // MIDI EFFECT
    fx.render(a4, 512, {{100, {0x90, 62, 100}}});
    EXPECT_EQ(fx.control("midi_note"), 62.0f);
    fx.render(a4, 512, {{100, {0xB0, 126, 0}}});
    EXPECT_EQ(fx.control("midi_note"), -1.0f);

    fx.render(std::vector<float>(22050, 0.0f), 512);  // silence: no pitch
    EXPECT_EQ(fx.control("pitch_class"), -100.0f);
    EXPECT_EQ(fx.control("cents"), -100.0f);
}

}  // namespace
