// How much of a take's voiced time lies on each pitch: the voiced frames weighted by their level
// and duration, in one-cent bins of the octave. From it: the take's own tuning (the weighted
// circular mean of the distance from the nearest semitone, when the notes agree on it), and the
// share of the weight that lies within a tolerance of a set of pitch classes once that tuning
// is allowed for. Its
// memory is fixed, whatever the length of the take.
#pragma once

#include <array>

#include "tools/analysis/pitch_estimate.h"

namespace cantorix::tools {

class PitchClassProfile {
public:
    // A frame lasting `seconds`; unvoiced frames count for nothing.
    void add(const PitchFrame& frame, double seconds);

    double totalWeight() const { return total_; }
    // Cents (-50..50) by which the voice sits above the equal-tempered notes at A = 440 Hz.
    double tuningCents() const;
    // Share 0..1 of the weight on each pitch class (0 = C), tuning allowed for.
    std::array<double, 12> classShares() const;
    // Share 0..1 of the weight within `toleranceCents` of a note of `mask` (bit k = pitch class
    // k), tuning allowed for. A tolerance above half a semitone keeps notes sung well off their
    // pitch (40 cents, with vibrato on top) on the notes meant.
    double share(int mask, double toleranceCents = kTolerance) const;
    static constexpr double kTolerance = 65;
    // The resultant of the distances from the semitones, as a share of the weight, above which
    // they count as the take's tuning.
    static constexpr double kAgreement = 0.5;

private:
    std::array<double, 1200> bins_{};  // cent c of the octave above C
    double total_ = 0;
};

}  // namespace cantorix::tools
