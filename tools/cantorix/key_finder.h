// The key and scale of a take, among the plug-in's keys and pattern scales: each is scored by the
// share of the voiced time (weighted by level and duration) within a tolerance of its notes
// (PitchClassProfile::kTolerance, 65 cents), the take's own tuning allowed for. Candidates that
// score the same (within 1.5 %) are told apart by the share nearer to their notes than to
// any other semitone, then by how much of the time sits on their tonic (and, less, on its fifth and
// third), then the simpler scale
// wins (MAJOR, MINOR, HARMONIC MINOR, MELODIC MINOR, then the modes, BLUES, WHOLE TONE, ARABIAN).
#pragma once

#include <string>
#include <vector>

#include "tools/analysis/pitch_class_profile.h"

namespace cantorix::tools {

struct KeyCandidate {
    int key = 0;            // pitch class of the tonic
    std::string scale;      // the plug-in's choice name, e.g. "HARMONIC MINOR"
    int mask = 0;           // its notes in this key
    double share = 0;       // 0..1
    double nearShare = 0;   // 0..1: within half a semitone
    double tonicShare = 0;  // how centred on the tonic: its share, half its fifth's, a quarter its third's
    std::string name() const;  // "A MINOR"
};

// Every key of every pattern scale except CHROMATIC, best first. `onlyKey` (0..11) or
// `onlyScale` (a scale name) keep the ranking to that key or that scale; -1 and "" take all.
std::vector<KeyCandidate> rankKeys(const PitchClassProfile& profile, int onlyKey = -1, const std::string& onlyScale = "");

// The report of a ranking: the best `lines` groups of candidates, one line each, candidates that
// have the same notes named together ("A MINOR and C MAJOR fit the same notes: 94 %"), and a
// group that ties with the first says where their notes differ.
std::vector<std::string> keyReport(const std::vector<KeyCandidate>& ranked, const PitchClassProfile& profile,
                                   size_t lines = 5);

}  // namespace cantorix::tools
