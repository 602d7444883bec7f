// Note transcription scored as is usual for it: an estimated note matches a reference note when
// their pitches are within half a semitone and their onsets within 50 ms; the matching is the
// largest one-to-one matching (augmenting paths), and precision, recall and F-measure follow
// from its size. Offsets are not compared (the onset-only measure).
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace hosttest {

struct RefNote {
    double onset, offset;
    double note;  // note number
};

struct Score {
    size_t reference = 0, estimated = 0, matched = 0;
    double onsetError = 0;  // mean |onset difference| of the matched notes, in seconds
    double precision() const { return estimated ? double(matched) / estimated : 0; }
    double recall() const { return reference ? double(matched) / reference : 0; }
    double f() const {
        const double p = precision(), r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

inline Score scoreTranscription(const std::vector<RefNote>& ref, const std::vector<RefNote>& est,
                                double onsetTolerance = 0.05, double pitchTolerance = 0.5) {
    auto hits = [&](size_t r, size_t e) {
        return std::fabs(ref[r].onset - est[e].onset) <= onsetTolerance &&
               std::fabs(ref[r].note - est[e].note) < pitchTolerance;
    };
    std::vector<long> owner(est.size(), -1);  // reference note matched to each estimate
    std::function<bool(size_t, std::vector<bool>&)> augment = [&](size_t r, std::vector<bool>& seen) {
        for (size_t e = 0; e < est.size(); ++e) {
            if (seen[e] || !hits(r, e)) continue;
            seen[e] = true;
            if (owner[e] < 0 || augment(static_cast<size_t>(owner[e]), seen)) {
                owner[e] = static_cast<long>(r);
                return true;
            }
        }
        return false;
    };
    Score s;
    s.reference = ref.size();
    s.estimated = est.size();
    for (size_t r = 0; r < ref.size(); ++r) {
        std::vector<bool> seen(est.size(), false);
        if (augment(r, seen)) ++s.matched;
    }
    for (size_t e = 0; e < est.size(); ++e) {
        if (owner[e] >= 0) s.onsetError += std::fabs(est[e].onset - ref[static_cast<size_t>(owner[e])].onset);
    }
    if (s.matched > 0) s.onsetError /= static_cast<double>(s.matched);
    return s;
}

}  // namespace hosttest
