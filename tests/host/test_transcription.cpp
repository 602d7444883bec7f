// The notes of a sung take: the segmentation scored on synthetic takes with known notes, and the
// cases it must not get wrong (a vibrato note split, two repeated notes merged).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/host/transcription_takes.h"
#include "tools/analysis/note_segmenter.h"
#include "tools/analysis/pitch_estimate.h"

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
        std::printf("%-8s %2zu notes, %2zu found, %2zu matched: P %.3f R %.3f F %.3f\n", t.name.c_str(), s.reference,
                    s.estimated, s.matched, s.precision(), s.recall(), s.f());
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
