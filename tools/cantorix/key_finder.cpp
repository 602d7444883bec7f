// The key and scale of a take among the plug-in's scales.
#include "tools/cantorix/key_finder.h"

#include <algorithm>
#include <cmath>

#include "tools/cantorix/scales.h"

namespace cantorix::tools {

namespace {

// The pattern scales from the simplest; the order breaks ties.
const char* const kBySimplicity[] = {"MAJOR", "MINOR", "HARMONIC MINOR", "MELODIC MINOR",
                                     "DORIAN", "MIXOLYDIAN", "LYDIAN", "PHRYGIAN",
                                     "LOCRIAN", "BLUES", "WHOLE TONE", "ARABIAN"};

int simplicity(const std::string& scale) {
    for (int i = 0; i < 12; ++i) {
        if (scale == kBySimplicity[i]) return i;
    }
    return 12;
}

long bucket(double share, double step) { return std::lround(share / step); }

// Shares this close count as the same: a glide between two notes or a note sung briefly moves a
// share by about this much.
constexpr double kTie = 0.015;
bool ties(double a, double b) { return std::fabs(a - b) < kTie; }

std::string percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + " %"; }

std::string namesOf(const std::vector<int>& classes) {
    std::string s;
    for (size_t i = 0; i < classes.size(); ++i) {
        if (i > 0) s += i + 1 == classes.size() ? " and " : ", ";
        s += keyName(classes[i]);
    }
    return s;
}

}  // namespace

std::string KeyCandidate::name() const { return std::string(keyName(key)) + " " + scale; }

std::vector<KeyCandidate> rankKeys(const PitchClassProfile& profile, int onlyKey, const std::string& onlyScale) {
    const std::array<double, 12> classes = profile.classShares();
    std::vector<KeyCandidate> all;
    for (const char* scale : kBySimplicity) {
        if (!onlyScale.empty() && onlyScale != scale) continue;
        const int inC = scaleMaskInC(scale);
        for (int key = 0; key < 12; ++key) {
            if (onlyKey >= 0 && key != onlyKey) continue;
            KeyCandidate c;
            c.key = key;
            c.scale = scale;
            c.mask = transposeMask(inC, key);
            c.share = profile.share(c.mask);
            for (int k = 0; k < 12; ++k) {
                if (c.mask & (1 << k)) c.nearShare += classes[static_cast<size_t>(k)];
            }
            // The tonic's weight, with half that of the scale's fifth and a quarter that of its
            // third: a melody that dwells on its fifth is still centred on its tonic.
            auto at = [&](int st) { return classes[static_cast<size_t>((key + st) % 12)]; };
            auto has = [&](int st) { return (c.mask >> ((key + st) % 12)) & 1; };
            c.tonicShare = at(0) + 0.5 * (has(7) ? at(7) : has(6) ? at(6)
                                                                  : 0.0) +
                           0.25 * (has(4) ? at(4) : has(3) ? at(3)
                                                           : 0.0);
            all.push_back(c);
        }
    }
    // Best share first; within a run of shares that tie (within kTie of the run's best), the best
    // share near the notes; within a run that ties on that too, the tonic, then simplicity.
    using It = std::vector<KeyCandidate>::iterator;
    auto byNear = [](const KeyCandidate& a, const KeyCandidate& b) { return a.nearShare > b.nearShare; };
    auto byTonicThenSimplicity = [](const KeyCandidate& a, const KeyCandidate& b) {
        if (bucket(a.tonicShare, 0.01) != bucket(b.tonicShare, 0.01)) return a.tonicShare > b.tonicShare;
        return simplicity(a.scale) < simplicity(b.scale);
    };
    auto eachTie = [](It begin, It end, double KeyCandidate::*field, const auto& sortRun) {
        for (It run = begin; run != end;) {
            It stop = run;
            while (stop != end && (*stop).*field >= (*run).*field - kTie) ++stop;
            sortRun(run, stop);
            run = stop;
        }
    };
    std::stable_sort(all.begin(), all.end(), [](const KeyCandidate& a, const KeyCandidate& b) { return a.share > b.share; });
    eachTie(all.begin(), all.end(), &KeyCandidate::share, [&](It b, It e) {
        std::stable_sort(b, e, byNear);
        eachTie(b, e, &KeyCandidate::nearShare, [&](It b2, It e2) { std::stable_sort(b2, e2, byTonicThenSimplicity); });
    });
    return all;
}

std::vector<std::string> keyReport(const std::vector<KeyCandidate>& ranked, const PitchClassProfile& profile,
                                   size_t lines) {
    std::vector<std::string> out;
    if (ranked.empty()) return out;
    const std::array<double, 12> classes = profile.classShares();
    std::vector<bool> shown(ranked.size(), false);
    const KeyCandidate& best = ranked[0];
    for (size_t i = 0; i < ranked.size() && out.size() < lines; ++i) {
        if (shown[i]) continue;
        std::vector<size_t> group = {i};
        for (size_t j = i + 1; j < ranked.size(); ++j) {
            if (!shown[j] && ranked[j].mask == ranked[i].mask) group.push_back(j);
        }
        for (size_t g : group) shown[g] = true;
        std::string line = ranked[i].name();
        if (group.size() > 1) {
            // Named with the simplest of the others.
            size_t other = group[1];
            for (size_t g : group) {
                if (g != i && simplicity(ranked[g].scale) < simplicity(ranked[other].scale)) other = g;
            }
            line += " and " + ranked[other].name() + " fit the same notes: " + percent(ranked[i].share);
        } else {
            line += ": " + percent(ranked[i].share);
        }
        if (i > 0 && ties(ranked[i].share, best.share) && ties(ranked[i].nearShare, best.nearShare)) {
            // A different set of notes that scores as well: the notes in which they differ are
            // (nearly) not sung.
            std::vector<int> differ;
            double sung = 0;
            for (int k = 0; k < 12; ++k) {
                if (((ranked[i].mask ^ best.mask) >> k) & 1) {
                    differ.push_back(k);
                    sung += classes[static_cast<size_t>(k)];
                }
            }
            line += ", as well as " + best.name() + ": they differ in " + namesOf(differ) + ", " +
                    (sung < 0.005 ? std::string("which are not sung") : "which are sung about as little") + "; " +
                    best.name() +
                    (bucket(ranked[i].tonicShare, 0.01) != bucket(best.tonicShare, 0.01)
                         ? " is better centred on its tonic"
                         : " is the simpler scale");
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace cantorix::tools
