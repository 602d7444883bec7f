// The key and scale of sung melodies in known keys (major, minor, harmonic minor, modes), in tune
// and out of tune by up to 40 cents: the ranking puts the right one first, and ties are told.
#include <gtest/gtest.h>

#include <cstdio>

#include "tools/analysis/pitch_class_profile.h"
#include "tools/analysis/pitch_estimate.h"
#include "tools/analysis/voice_synth.h"
#include "tools/cantorix/key_finder.h"
#include "tools/cantorix/scales.h"

using namespace cantorix::tools;

namespace {

constexpr double kRate = 44100;

// A melody around the tonic that sings every note of the scale: up, a turn, down, and a long
// tonic at the end; `cents` detunes every note (a list used in turn), `offset` the whole take.
std::vector<SungNote> melody(int key, const std::string& scale, const std::vector<double>& cents, double offset) {
    const int inC = scaleMaskInC(scale);
    std::vector<int> ladder;
    for (int st = 0; st < 12; ++st) {
        if (inC & (1 << st)) ladder.push_back(53 + (key + 7) % 12 + st);  // the tonic from F3 to E4
    }
    ladder.push_back(ladder[0] + 12);
    const int degrees[] = {0, 1, 2, 0, 3, 4, 5, 4, 6, 7, 6, 5, 4, 3, 2, 1, 0, 4, 0};
    std::vector<SungNote> notes;
    for (size_t i = 0; i < sizeof degrees / sizeof degrees[0]; ++i) {
        const size_t d = std::min<size_t>(static_cast<size_t>(degrees[i]), ladder.size() - 1);
        const double detune = (cents.empty() ? 0 : cents[i % cents.size()]) + offset;
        const bool tonic = degrees[i] == 0;
        notes.push_back({ladder[d] + detune / 100.0, tonic ? 0.6 : 0.3, "aeiou"[i % 5], i % 4 == 3 ? 0.1 : 0.0});
    }
    notes.back().seconds = 1.2;
    return notes;
}

PitchClassProfile profileOf(const std::vector<SungNote>& notes) {
    const std::vector<float> voice = synthesizeVoice(notes, kRate);
    PitchClassProfile p;
    for (const PitchFrame& f : estimatePitch(voice.data(), voice.size(), kRate)) p.add(f, 220 / kRate);
    return p;
}

TEST(KeyFinder, KnownKeysComeFirstInTuneAndOut) {
    const struct {
        int key;
        const char* scale;
    } cases[] = {{2, "MAJOR"}, {9, "MINOR"}, {4, "HARMONIC MINOR"}, {7, "MELODIC MINOR"}, {2, "DORIAN"}, {7, "MIXOLYDIAN"}, {5, "LYDIAN"}, {4, "PHRYGIAN"}, {10, "MAJOR"}, {0, "HARMONIC MINOR"}};
    const struct {
        const char* name;
        std::vector<double> cents;
        double offset;
    } tunings[] = {{"in tune", {}, 0},
                   {"each note off by up to 40 cents", {+35, -28, +40, -40, +22, -33, +12}, 0},
                   {"40 cents flat", {}, -40},
                   {"38 cents sharp", {+5, -5}, +38}};
    for (const auto& c : cases) {
        const std::string want = std::string(KeyCandidate{c.key, c.scale}.name());
        for (const auto& t : tunings) {
            const PitchClassProfile p = profileOf(melody(c.key, c.scale, t.cents, t.offset));
            const std::vector<KeyCandidate> ranked = rankKeys(p);
            ASSERT_FALSE(ranked.empty());
            EXPECT_EQ(ranked[0].name(), want) << t.name << "; report:\n"
                                              << keyReport(ranked, p)[0];
            EXPECT_EQ(ranked[0].mask, transposeMask(scaleMaskInC(c.scale), c.key)) << want << ", " << t.name;
            EXPECT_GT(ranked[0].share, 0.9) << want << ", " << t.name;
            if (t.offset != 0) {
                EXPECT_NEAR(p.tuningCents(), t.offset, 8) << want << ", " << t.name;
            }
        }
    }
}

TEST(KeyFinder, TiesAreNamedAndTheSimplestScaleWins) {
    // A minor melody: its notes are those of C major (and of five modes); the tonic decides.
    PitchClassProfile p = profileOf(melody(9, "MINOR", {}, 0));
    std::vector<KeyCandidate> ranked = rankKeys(p);
    std::vector<std::string> report = keyReport(ranked, p);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0].rfind("A MINOR and C MAJOR fit the same notes: ", 0), 0u) << report[0];
    // With the key fixed, the scale alone is found; with the scale fixed, the key.
    EXPECT_EQ(rankKeys(p, 0)[0].name(), "C MAJOR");
    EXPECT_EQ(rankKeys(p, -1, "DORIAN")[0].name(), "D DORIAN");

    // Only C D E G A sung, centred on C: C MAJOR, C LYDIAN and C MIXOLYDIAN fit all of it and
    // have the same tonic: the simplest wins, and the others are said to tie.
    std::vector<SungNote> pentatonic;
    for (int n : {60, 62, 64, 67, 69, 67, 64, 62, 60, 64, 60}) pentatonic.push_back({double(n), n == 60 ? 0.6 : 0.3});
    p = profileOf(pentatonic);
    ranked = rankKeys(p);
    EXPECT_EQ(ranked[0].name(), "C MAJOR");
    report = keyReport(ranked, p);
    ASSERT_GE(report.size(), 2u);
    EXPECT_NE(report[1].find("as well as C MAJOR: they differ in"), std::string::npos) << report[1];
    EXPECT_NE(report[1].find("which are not sung"), std::string::npos) << report[1];
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
}

}  // namespace
