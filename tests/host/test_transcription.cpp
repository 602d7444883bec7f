// The notes of a sung take: the segmentation scored on synthetic takes with known notes, the
// cases it must not get wrong (a vibrato note split, two repeated notes merged), and the round
// trip through MIDI and the plug-in on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <sndfile.h>

#include "tests/host/host_test_util.h"
#include "tests/host/transcription_takes.h"
#include "tools/analysis/note_segmenter.h"
#include "tools/analysis/pitch_estimate.h"
#include "tools/media/audio_file.h"
#include "tools/media/midi_file.h"
#include "tools/media/midi_writer.h"

using namespace cantorix::tools;
using hosttest::RefNote;

namespace {

constexpr double kRate = 44100;
const double kHop = 220 / kRate;

std::vector<RefNote> transcribe(const hosttest::Take& t) {
    const std::vector<float> voice = synthesizeVoice(t.notes, kRate, t.voice);
    const auto notes = segmentNotes(estimatePitch(voice.data(), voice.size(), kRate), kHop);
    std::vector<RefNote> out;
    for (const TranscribedNote& n : notes) out.push_back({n.onset, n.offset, static_cast<double>(n.note)});
    return out;
}

TEST(Transcription, SyntheticTakesScoreOnNotesAndOnsets) {
    // Figures: precision, recall and F-measure of each take (onset within 50 ms, pitch within half
    // a semitone).
    hosttest::Score all;
    for (const hosttest::Take& t : hosttest::transcriptionTakes()) {
        const auto ref = hosttest::referenceNotes(t);
        const auto est = transcribe(t);
        const hosttest::Score s = hosttest::scoreTranscription(ref, est);
        std::printf("%-8s %2zu notes, %2zu found, %2zu matched: P %.3f R %.3f F %.3f, onsets off by %.1f ms\n",
                    t.name.c_str(), s.reference, s.estimated, s.matched, s.precision(), s.recall(), s.f(),
                    1000 * s.onsetError);
        EXPECT_GE(s.f(), 0.95) << t.name;
        // A held note with vibrato is one note; a note sung again after a breath is another.
        if (t.name == "vibrato" || t.name == "breaths") {
            EXPECT_EQ(est.size(), ref.size()) << t.name << ": split or merged notes";
        }
        all.reference += s.reference;
        all.estimated += s.estimated;
        all.matched += s.matched;
    }
    std::printf("all      %zu notes: P %.3f R %.3f F %.3f\n", all.reference, all.precision(), all.recall(), all.f());
}

// Wider vibrato (up to two semitones from peak to peak) and slower scoops stay one note each.
TEST(Transcription, WideVibratoAndSlowScoopsStayOneNote) {
    for (double cents : {70.0, 100.0}) {
        hosttest::Take t = hosttest::makeTake("wide vibrato", {{60, 1.5}, {64, 1.5}, {62, 2.0}}, 0.3);
        t.voice.vibratoCents = cents;
        t.voice.vibratoOnset = 0.1;
        t.voice.scoopCents = 200;
        const auto est = transcribe(t);
        ASSERT_EQ(est.size(), 3u) << cents << " cents";
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(est[i].note, t.intended[i]) << cents << " cents";
    }
}

}  // namespace

namespace {

std::vector<RefNote> notesOfMidi(const MidiFile& file) {
    std::vector<RefNote> out;
    long open[128];
    std::fill(std::begin(open), std::end(open), -1L);
    for (const MidiMessage& m : file.messages) {
        const uint8_t kind = m.status & 0xF0;
        if (kind == 0x90 && m.data2 > 0) {
            open[m.data1] = static_cast<long>(out.size());
            out.push_back({m.seconds, m.seconds, static_cast<double>(m.data1)});
        } else if ((kind == 0x80 || kind == 0x90) && open[m.data1] >= 0) {
            out[static_cast<size_t>(open[m.data1])].offset = m.seconds;
            open[m.data1] = -1;
        }
    }
    return out;
}

std::vector<MidiMessage> midiOfNotes(const std::vector<RefNote>& notes) {
    std::vector<MidiMessage> out;
    for (const RefNote& n : notes) {
        out.push_back({n.onset, 0x90, static_cast<uint8_t>(n.note), 100});
        out.push_back({n.offset, 0x80, static_cast<uint8_t>(n.note), 64});
    }
    return out;
}

}  // namespace

// The round trip of the manual: the take's notes as MIDI, two of them edited, the take corrected
// to the edited notes by the plug-in in MIDI CORRECTION; the corrected take's notes are the
// edited ones.
TEST(Transcription, CorrectedTakeFollowsTheEditedNotes) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << "Cantorix.so is not built";
    const std::string d = hosttest::scratch("transcription-round-trip");
    hosttest::Take t = hosttest::makeTake("phrase", {{57, .5}, {60, .4}, {62, .4}, {64, .6}, {62, .4}, {60, .5}, {57, .9}},
                                          0, {+18, -22, +15, -12, +20, -16, +10});
    t.notes[3].restAfter = 0.3;
    writeAudioFile(d + "/take.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100}, {synthesizeVoice(t.notes, kRate, t.voice)});

    auto res = hosttest::runCantorix({"analyze", d + "/take.wav", "--midi", d + "/take.mid"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("take.mid: 7 notes"), std::string::npos) << res.err;
    std::vector<RefNote> notes = notesOfMidi(readMidiFile(d + "/take.mid"));
    EXPECT_EQ(hosttest::scoreTranscription(hosttest::referenceNotes(t), notes).f(), 1.0);
    ASSERT_EQ(notes.size(), 7u);

    // The edit: one note moved up a minor third, one wrong note put a semitone lower.
    notes[2].note += 3;
    notes[5].note -= 1;
    writeMidiFile(d + "/edited.mid", midiOfNotes(notes), {});
    res = hosttest::runCantorix({"render", d + "/take.wav", d + "/fixed.wav", "--plugin", hosttest::cantorixSo(), "--set",
                                 "Scale#1=MIDI CORRECTION", "--midi", d + "/edited.mid", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    res = hosttest::runCantorix({"analyze", d + "/fixed.wav", "--midi", d + "/back.mid", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    const std::vector<RefNote> back = notesOfMidi(readMidiFile(d + "/back.mid"));
    const hosttest::Score s = hosttest::scoreTranscription(notes, back);
    for (const RefNote& n : back) std::printf("  back: %.3f-%.3f %g\n", n.onset, n.offset, n.note);
    EXPECT_EQ(s.matched, notes.size()) << "of " << back.size() << " notes found";
    EXPECT_EQ(back.size(), notes.size());
}

// The options of analyze and render around the notes and the key, as a user gives them.
TEST(Transcription, AnalyzeAndRenderOptions) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << "Cantorix.so is not built";
    const std::string d = hosttest::scratch("transcription-options");
    // An A minor line that dwells on A and sings every note of the scale.
    const hosttest::Take t = hosttest::makeTake(
        "a minor", {{57, .6}, {59, .3}, {60, .3}, {62, .3}, {64, .5}, {65, .3}, {67, .3}, {69, .6}, {64, .4}, {57, 1.0}},
        0.08, {+12, -15, +20, -8});
    writeAudioFile(d + "/take.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000}, {synthesizeVoice(t.notes, 48000, t.voice)});

    auto res = hosttest::runCantorix(
        {"analyze", d + "/take.wav", "--midi", d + "/take.mid", "--bend", "--bend-range", "3", "--tempo", "90"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("take.mid: 10 notes from "), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("at 90 bpm with 1334 ticks per quarter note, pitch bends with a range of 3 semitones"),
              std::string::npos)
        << res.err;
    const MidiFile midi = readMidiFile(d + "/take.mid");
    ASSERT_GE(midi.messages.size(), 4u);
    // The bend range first (RPN 0 = 3 semitones), then bends and the notes.
    EXPECT_EQ(midi.messages[0].status, 0xB0);
    EXPECT_EQ(midi.messages[0].data1, 101);
    EXPECT_EQ(midi.messages[2].data1, 6);
    EXPECT_EQ(midi.messages[2].data2, 3);
    size_t bends = 0;
    for (const MidiMessage& m : midi.messages) bends += (m.status & 0xF0) == 0xE0;
    EXPECT_GT(bends, 10u);
    EXPECT_EQ(hosttest::scoreTranscription(hosttest::referenceNotes(t), notesOfMidi(midi)).f(), 1.0);

    res = hosttest::runCantorix({"analyze", d + "/take.wav", "--find-key"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("\n  A MINOR and C MAJOR fit the same notes: "), std::string::npos) << res.out;

    res = hosttest::runCantorix({"render", d + "/take.wav", d + "/out.wav", "--plugin", hosttest::cantorixSo(), "--key", "auto"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("found in take.wav: A MINOR, "), std::string::npos) << res.err;
    res = hosttest::runCantorix({"render", d + "/take.wav", d + "/out.wav", "--plugin", hosttest::cantorixSo(), "--key", "C",
                                 "--scale", "auto", "--quiet"});
    EXPECT_EQ(res.status, 0) << res.err;

    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } errors[] = {
        {{"analyze", d + "/take.wav", "--bend"}, 2, "go with --midi FILE.mid"},
        {{"analyze", d + "/take.wav", "--midi", d + "/notes.txt"}, 2, "Standard MIDI File; name it .mid"},
        {{"analyze", d + "/take.wav", "--midi", d + "/n.mid", "--bend-range", "30"}, 2, "--bend-range"},
        {{"analyze", d + "/take.wav", "--key", "auto", "--scale", "CHROMATIC"}, 2, "a scale with a key"},
        {{"render", "-", d + "/out.wav", "--key", "auto"}, 2, "need an input file"},
    };
    for (const auto& e : errors) {
        res = hosttest::runCantorix(e.args);
        EXPECT_EQ(res.status, e.status) << e.args.back() << ": " << res.err;
        EXPECT_NE(res.err.find(e.message), std::string::npos) << res.err;
    }
    EXPECT_FALSE(std::filesystem::exists(d + "/n.mid"));
}
