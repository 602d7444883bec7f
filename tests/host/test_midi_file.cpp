// The Standard MIDI File reader: formats 0 and 1, running status, tempo changes, SMPTE time,
// merging of tracks, and one clear error for each kind of damaged file; and the writer, read back.
#include <gtest/gtest.h>

#include "tests/host/smf_builder.h"
#include "tools/media/midi_file.h"
#include "tools/media/midi_writer.h"

using namespace cantorix::tools;
using hosttest::smf;
using hosttest::Track;

TEST(MidiFile, FormatZeroWithRunningStatusAndTempoChange) {
    // 480 ticks per quarter; 120 bpm until tick 960, then 60 bpm.
    Track t;
    t.at(0, {0x90, 60, 100})
        .at(480, {62, 90})                // running status: note-on 62 at 0.5 s
        .at(0, {0xB0, 1, 64})             // controller at the same time, after the note
        .tempo(480, 1000000)              // tick 960 (1.0 s): 60 bpm from here
        .at(480, {0x90, 64, 80})          // tick 1440: 480 ticks at 60 bpm after 1.0 s = 2.0 s
        .at(0, {0xC0, 5})                 // program change: one data byte
        .at(240, {0xD0, 7})               // channel pressure, one data byte, 0.5 s later
        .at(0, {0xF0, 0x02, 0x01, 0xF7})  // system exclusive, skipped
        .at(10, {0x80, 60, 0})
        .at(0, {0xFF, 0x01, 0x01, 'x'})  // a text event
        .at(0, {61, 0})                  // running status kept across it: note-off 61
        .end();
    const MidiFile f = parseMidiFile(smf(0, 480, {t}), "t.mid");
    EXPECT_EQ(f.format, 0);
    ASSERT_EQ(f.messages.size(), 8u);
    const struct {
        double seconds;
        uint8_t status, d1, d2;
    } expected[] = {{0.0, 0x90, 60, 100}, {0.5, 0x90, 62, 90}, {0.5, 0xB0, 1, 64}, {2.0, 0x90, 64, 80}, {2.0, 0xC0, 5, 0}, {2.5, 0xD0, 7, 0}, {2.5 + 10 / 480.0, 0x80, 60, 0}, {2.5 + 10 / 480.0, 0x80, 61, 0}};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(f.messages[i].seconds, expected[i].seconds, 1e-9) << i;
        EXPECT_EQ(f.messages[i].status, expected[i].status) << i;
        EXPECT_EQ(f.messages[i].data1, expected[i].d1) << i;
        EXPECT_EQ(f.messages[i].data2, expected[i].d2) << i;
    }
    // On the sample clock at 44100 Hz, rounded to the nearest frame.
    const std::vector<TimedMidi> frames = toFrames(f, 44100);
    EXPECT_EQ(frames[1].frame, 22050);
    EXPECT_EQ(frames[6].frame, static_cast<int64_t>(2.5 * 44100 + 10 / 480.0 * 44100 + 0.5));
}

TEST(MidiFile, FormatOneMergesTracksThroughTheTempoTrack) {
    Track tempo;
    tempo.tempo(0, 250000).tempo(96, 500000).end();  // 240 bpm for one quarter, then 120 bpm
    Track a, b;
    a.at(96, {0x90, 60, 1}).at(96, {0x80, 60, 0}).end();
    b.at(48, {0x91, 67, 1}).at(144, {0x81, 67, 0}).end();
    const MidiFile f = parseMidiFile(smf(1, 96, {tempo, a, b}), "t.mid");
    EXPECT_EQ(f.tracks, 3);
    ASSERT_EQ(f.messages.size(), 4u);
    // Tick 48 = 0.125 s; tick 96 = 0.25 s; tick 192 = 0.25 + 0.5 = 0.75 s (both tracks, a first).
    EXPECT_EQ(f.messages[0].status, 0x91);
    EXPECT_NEAR(f.messages[0].seconds, 0.125, 1e-9);
    EXPECT_EQ(f.messages[1].status, 0x90);
    EXPECT_NEAR(f.messages[1].seconds, 0.25, 1e-9);
    EXPECT_EQ(f.messages[2].status, 0x80);
    EXPECT_EQ(f.messages[3].status, 0x81);
    EXPECT_NEAR(f.messages[3].seconds, 0.75, 1e-9);
}

TEST(MidiFile, SmpteDivisionCountsFramesAndTicks) {
    Track t;
    t.at(50, {0x90, 60, 1}).end();
    // 25 frames per second, 40 ticks per frame: one tick = 1 ms.
    const uint16_t division = uint16_t((uint8_t(-25) << 8) | 40);
    const MidiFile f = parseMidiFile(smf(0, division, {t}), "t.mid");
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NEAR(f.messages[0].seconds, 0.05, 1e-9);
}

TEST(MidiFile, DamagedFilesGiveOneClearError) {
    Track good;
    good.at(0, {0x90, 60, 100}).end();
    std::vector<uint8_t> truncated = smf(0, 96, {good});
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> lyingLength = smf(0, 96, {good});
    lyingLength[21] = 0x7F;  // track length far beyond the file
    Track noStatus, longVlq, badData;
    noStatus.at(0, {60, 100}).end();
    longVlq.at(0, {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).end();  // a text of 5-byte length
    badData.at(0, {0x90, 0x90, 1}).end();
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, "not a Standard MIDI File"},
        {"format 2", smf(2, 96, {good}), "format 2 files are not supported"},
        {"truncated", truncated, "truncated"},
        {"track length", lyingLength, "truncated"},
        {"no running status", smf(0, 96, {noStatus}), "running status"},
        {"long number", smf(0, 96, {longVlq}), "longer than four bytes"},
        {"status as data", smf(0, 96, {badData}), "status byte where a data byte"},
        {"no track", smf(0, 96, {}), "no track"},
    };
    for (const auto& c : cases) {
        try {
            parseMidiFile(c.bytes, "x.mid");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("x.mid", 0), 0u) << e.what();
        }
    }
}

// What the writer writes the reader reads back: the same messages in the same order, each
// within a quarter of a millisecond of its time, at any tempo.
TEST(MidiWriter, RoundTripKeepsTimesToTheMillisecond) {
    std::vector<MidiMessage> messages;
    double t = 0;
    for (int i = 0; i < 200; ++i) {
        t += 0.0007 * ((i * 37) % 53);  // irregular gaps, some of them zero
        messages.push_back({t, static_cast<uint8_t>(i % 3 == 0 ? 0xE0 : i % 2 ? 0x90
                                                                              : 0x80),
                            static_cast<uint8_t>(40 + i % 50), static_cast<uint8_t>(i % 128)});
    }
    messages.push_back({t, 0xC0, 1, 0});  // one data byte
    EXPECT_EQ(ticksPerQuarterFor(120), 1000);
    for (double bpm : {120.0, 97.3, 30.0, 240.0}) {
        MidiWriteOptions o;
        o.bpm = bpm;
        o.trackName = "take.wav";
        const MidiFile back = parseMidiFile(encodeMidiFile(messages, o), "written");
        EXPECT_EQ(back.format, 0);
        ASSERT_EQ(back.messages.size(), messages.size()) << bpm;
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_NEAR(back.messages[i].seconds, messages[i].seconds, 0.00025) << bpm << " #" << i;
            EXPECT_EQ(back.messages[i].status, messages[i].status) << i;
            EXPECT_EQ(back.messages[i].data1, messages[i].data1) << i;
            EXPECT_EQ(back.messages[i].data2, messages[i].data2) << i;
        }
    }
    EXPECT_THROW(encodeMidiFile({{0, 0xF8, 0, 0}}, {}), std::runtime_error);
}
