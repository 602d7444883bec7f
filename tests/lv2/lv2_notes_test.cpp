// The MIDI output port: the notes the plug-in hears, each event on the sample where the tracker
// entered the note (later by the reported delay, which the host's compensation takes off),
// whatever the host's block size; on the plug-in's MIDI channel.
#include <gtest/gtest.h>

#include <algorithm>

#include "../common/bypassed_notes.h"
#include "../common/heard_notes_reference.h"
#include "lv2_host.h"

namespace {

using heardref::NoteEvent;

std::vector<NoteEvent> notesOf(const Lv2Instance& fx) {
    return heardref::convert(fx.midiOutput(), [](const TimedMidi& m) {
        EXPECT_EQ(m.bytes.size(), 3u);
        return NoteEvent{m.frame, m.bytes.at(0), m.bytes.at(1), m.bytes.at(2)};
    });
}

TEST(Lv2HeardNotes, PhraseComesOutOnItsSamplesWhateverTheBlockSize) {
    const heardref::Phrase phrase = heardref::notePhrase();
    const std::vector<NoteEvent> expected = heardref::expectedNotes(phrase.samples, 44100.0f);
    // The reference itself: one note-on per sung note, each soon after the note starts, and
    // every note ended (legato: the next note-on on the same sample as the note-off).
    std::vector<int> ons;
    for (const NoteEvent& e : expected) {
        if ((e.status & 0xF0) != 0x90) continue;
        const size_t k = ons.size();
        ASSERT_LT(k, phrase.starts.size());
        EXPECT_GE(e.frame, phrase.starts[k]);
        EXPECT_LT(e.frame, phrase.starts[k] + 44100 * 40 / 1000) << "note " << k;
        ons.push_back(e.note);
    }
    EXPECT_EQ(ons, phrase.notes);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.back().status, 0x80);

    // Note-ons on the plug-in's channel (in CHROMATIC they change nothing) split the engine's
    // runs inside a block; the plug-in's largest block (1000) splits the host's longer ones.
    std::vector<TimedMidi> splits;
    for (int64_t f = 300; f < int64_t(phrase.samples.size()); f += 101)
        splits.push_back({f, {0x90, 60, 1}});
    for (const char* uri : {CANTORIX_LV2_URI, kMonoUri}) {
        for (int block : {37, 512, 4096}) {
            SCOPED_TRACE(testing::Message() << uri << ", block " << block);
            Lv2Instance fx(44100.0, 1000, uri);
            ASSERT_TRUE(fx.ok());
            ASSERT_GE(fx.midiOutputPort(), 0);
            fx.render(phrase.samples, block, splits);
            EXPECT_EQ(fx.control("latency"), 300.0f);
            EXPECT_EQ(notesOf(fx), heardref::delayed(expected, 300));
        }
    }
}

TEST(Lv2HeardNotes, ChannelAndCalibrationOfThePlugIn) {
    const heardref::Phrase phrase = heardref::notePhrase();
    Lv2Instance fx;
    fx.control("midi_channel") = 5.0f;
    fx.control("calibration") = 466.0f;  // about a semitone up: A4 reads as G#4
    fx.render(phrase.samples, 256);
    const std::vector<NoteEvent> expected =
        heardref::expectedNotes(phrase.samples, 44100.0f, 5, 466);
    EXPECT_EQ(notesOf(fx), heardref::delayed(expected, 300));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front().status, 0x94);
    EXPECT_EQ(expected.front().note, 68);
}

TEST(Lv2HeardNotes, ANoteEndsOnItsOwnChannelAndAtAReset) {
    const std::vector<float> a4 = testsig::voicedTone(440.0, 8820);
    Lv2Instance fx;
    fx.render(a4, 441);
    ASSERT_EQ(fx.midiOutput().size(), 1u);
    EXPECT_EQ(fx.midiOutput()[0].bytes, (std::vector<uint8_t>{0x90, 69, 100}));

    // A new channel applies to the next note; the sounding one ends where it began.
    fx.control("midi_channel") = 3.0f;
    fx.render(testsig::voicedTone(523.251, 8820), 441);
    ASSERT_EQ(fx.midiOutput().size(), 2u);
    EXPECT_EQ(fx.midiOutput()[0].bytes, (std::vector<uint8_t>{0x80, 69, 64}));
    EXPECT_EQ(fx.midiOutput()[1].bytes, (std::vector<uint8_t>{0x92, 72, 100}));
    EXPECT_EQ(fx.midiOutput()[0].frame, fx.midiOutput()[1].frame);

    // Deactivating and activating again resets the plug-in: the note ends on the next block's
    // first sample (and leaves the delay later).
    lilv_instance_deactivate(fx.instance());
    lilv_instance_activate(fx.instance());
    fx.render(std::vector<float>(441, 0.0f), 441);
    ASSERT_EQ(fx.midiOutput().size(), 1u);
    EXPECT_EQ(fx.midiOutput()[0].frame, 300);
    EXPECT_EQ(fx.midiOutput()[0].bytes, (std::vector<uint8_t>{0x82, 72, 64}));
}

// Bypassed by the host (lv2:enabled at 0), the plug-in sends no notes: the note sounding ends
// on the first frame of the block the bypass begins in, and the note heard when it ends starts on
// the first frame of the block it ends in; the audio is the bypass's own.
TEST(Lv2HeardNotes, NoneWhileBypassedAndNoNoteLeftHanging) {
    const heardref::Phrase phrase = heardref::notePhrase();
    const std::vector<NoteEvent> expected = heardref::expectedNotes(phrase.samples, 44100.0f);
    for (int block : {64, 256}) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        const std::vector<heardref::Span> spans = heardref::phraseSpans(expected, 300, block);
        Lv2Instance fx, reference;
        ASSERT_TRUE(fx.ok() && reference.ok());
        const std::vector<float> processed = reference.render(phrase.samples, block);
        std::vector<float> out;
        std::vector<NoteEvent> notes;
        for (size_t pos = 0; pos < phrase.samples.size(); pos += size_t(block)) {
            const size_t n = std::min(phrase.samples.size() - pos, size_t(block));
            fx.control("enabled") = heardref::bypassedAt(spans, int64_t(pos)) ? 0.0f : 1.0f;
            const std::vector<float> part = fx.render(
                std::vector<float>(phrase.samples.begin() + long(pos),
                                   phrase.samples.begin() + long(pos + n)),
                block);
            out.insert(out.end(), part.begin(), part.end());
            for (NoteEvent e : notesOf(fx)) {
                e.frame += int64_t(pos);
                notes.push_back(e);
            }
        }
        heardref::expectBypassedPhrase(notes, expected, spans, out, processed, phrase.samples, 300);
    }

    // Bypassed all along: nothing at all.
    Lv2Instance fx;
    fx.control("enabled") = 0.0f;
    fx.render(phrase.samples, 512);
    EXPECT_TRUE(fx.midiOutput().empty());
}

}  // namespace
