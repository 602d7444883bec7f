// PitchTracker::evaluate: the period decision at a major zero crossing.
//
// Looks for two earlier major crossings of the same direction (a middle and an old one) one
// period apart from the current one, scores up to 16 such triples from short periods to long
// ones, guards against taking a multiple of the true period, and applies the jump and repeat
// rules before it publishes period and pitch and arms the voicing holds.
// Real-time safe: a few scalars, at most 30 steps back in the ring.
#include "vst/PITCHTRACK.h"

#include "vst/NoteNumber.h"

namespace {

constexpr int kMaxSteps = 30;       // the old crossing lies at most 30 steps (60 slots) back
constexpr int kMaxCandidates = 16;  // triples scored per evaluation
constexpr float kMaxInterval = 1000.0f;

// Likeness of two values: near 1 when x and y are equal and large, falling as they differ or
// shrink. Each intermediate result is a float.
inline float likeness(float x, float y, float scale, float weight) {
    const float product = scale * x * y;
    const float difference = x - y;
    const float weighted = weight * (difference * difference);
    return product / (1.0f + product + weighted);
}

inline int stepBack(int slot) { return (slot - 2) & (PitchTracker::kRingSize - 1); }
inline int following(int slot) { return (slot + 1) & (PitchTracker::kRingSize - 1); }

inline float interval(double later, double earlier) {
    return static_cast<float>(SampleClock::wrapExact(later - earlier));
}

}  // namespace

bool PitchTracker::evaluate() {
    const float a = std::fabs(slope);
    if (!(a > evalThreshold)) return false;

    const int cur = readIndex;
    const CrossingRecord& c = crossings[cur];

    // Moves `old` back to the next major record of the same direction, counting steps; false
    // when that would take it more than kMaxSteps back from the current slot.
    int steps = 0;
    int old = cur;
    auto moveOldBack = [&]() {
        do {
            if (steps == kMaxSteps) return false;
            old = stepBack(old);
            ++steps;
        } while (crossings[old].major == 0.0f);
        return true;
    };

    // First triple: the first major record back is the first middle crossing, the next one the
    // old crossing. The middle slot still holds the current slot; the first advance below moves
    // it onto that first middle crossing.
    if (!moveOldBack() || !moveOldBack()) return false;
    int middle = cur;

    float prevT1 = 0.0f, prevT2 = 1.0f;
    float best = 0.0f, bestSum = 0.0f;
    int bestIndex = -1;
    float second = 0.001f, secondSum = 0.0f;
    int scoredMiddle = -1;  // the middle crossing that A and D were computed for
    float A = 0.0f, D = 0.0f;
    for (int i = 0;;) {
        // Advance, keeping the two intervals balanced.
        if (prevT2 < prevT1) {
            if (!moveOldBack()) break;
        } else {
            do middle = stepBack(middle);
            while (crossings[middle].major == 0.0f && middle != old);
            if (middle == old && !moveOldBack()) break;
        }

        const CrossingRecord& m = crossings[middle];
        const CrossingRecord& o = crossings[old];
        const float t1 = interval(c.exactTime, m.exactTime);
        const float t2 = interval(m.exactTime, o.exactTime);
        if (t1 > kMaxInterval || t2 > kMaxInterval) break;

        const float C = likeness(t1, t2, 1.0f, 384.0f);
        if (middle != scoredMiddle) {  // when only the old crossing moved, A and D stay
            A = likeness(c.area, m.area, 64.0f, 1280.0f);
            D = likeness(slope, m.slope, 17179869184.0f, 25769803776.0f);
            scoredMiddle = middle;
        }
        const float B = likeness(crossings[following(middle)].area, crossings[following(old)].area,
                                 64.0f, 1280.0f);
        const float S = B * (A * C) * D;

        if (S > best) {
            second = best;
            secondSum = bestSum;
            best = S;
            bestIndex = i;
            bestSum = t1 + t2;
        } else if (S > second) {
            second = S;
            secondSum = t1 + t2;
        }

        if (S > 0.6f && i == 0) break;
        if (second > 0.5f) break;
        if (++i == kMaxCandidates) break;
        prevT1 = t1;
        prevT2 = t2;
    }

    // Decision.
    float g = 0.0f;
    const float H = a * best;
    bool accepted = false;
    if (H > evalThreshold) {
        g = bestSum / 2.0f;
        if (bestIndex == 0 && best > 0.6f) {
            accepted = true;
        } else if (best > 0.2f) {
            if (bestSum > secondSum) {
                // The runner-up has the shorter period: prefer it when it scored well.
                if (second < 0.6f * best) {
                    accepted = true;
                } else if (second > 0.5f) {
                    accepted = true;
                    g = secondSum / 2.0f;
                }
            } else {
                accepted = true;
            }
        }
    }

    // Restart: no acceptance within the last holdSamples; the strength memory is cleared.
    const int laterHold = SampleClock::atOrAfter(fallingHoldUntil, risingHoldUntil)
                              ? fallingHoldUntil
                              : risingHoldUntil;
    const bool restart = SampleClock::atOrAfter(c.time, laterHold);
    if (restart) {
        lastStrength = 0.0f;
        lastAcceptedSlope = 0.0f;
    }
    if (!accepted) return false;
    if (g <= 0.625f || g >= maxPeriod) return false;

    const float J = static_cast<float>(
        NoteNumber::fromPeriod(static_cast<double>(logSampleRate), static_cast<double>(g)));
    lastStrength = lastStrength * 0.9f;

    // Jump rule: a large jump of the note needs a strength well above the decayed last one.
    if (std::fabs(J - lastNote) >= 2.5f && H / 4.0f <= lastStrength && !restart) return false;
    // Repeat rule: within 0.95 period of an acceptance only a steeper crossing counts.
    if (!SampleClock::atOrAfter(c.time, acceptHoldUntil) && a <= lastAcceptedSlope) return false;

    lastAcceptedSlope = a;
    acceptHoldUntil = SampleClock::wrap(static_cast<long long>(c.time) +
                                        static_cast<long long>(0.95f * g));
    lastStrength = H;
    const int hold = SampleClock::wrap(static_cast<long long>(c.time) + holdSamples);
    if (slope > 0.0f)
        fallingHoldUntil = hold;
    else
        risingHoldUntil = hold;
    lastNote = J;
    pitch = restart ? J : pitch + (J - pitch) * smoothCoef;
    period = g;
    return true;
}
