// PitchCorrectionLogic: turns a tracked pitch into the pitch ratio the shifter applies.
//
// On each tracker report (update) it chooses the target note, the nearest allowed note on the
// calibrated scale or a MIDI note, and the target ratio that moves the voice there by the
// chosen amount; every sample (tick) it glides the applied ratio toward the target ratio. A
// change of target note releases the correction for the release time before it engages again;
// once the glide has converged it locks onto the target ratio.
//
// Sections: setup and named parameters; update and tick; outputs and state.
// Threads: one thread at a time. update(), tick() and setParameter() are real-time safe;
// init() allocates the AllowedNotes once.
#pragma once

#include <cmath>
#include <memory>

#include "src/ALLOWED_NOTES.h"
#include "vst/SampleClock.h"

class PitchCorrectionLogic {
public:
    static constexpr float kMinRatio = 0.3968f;          // about -16 semitones
    static constexpr float kMaxRatio = 2.5153f;          // about +16 semitones
    static constexpr float kLockDistance = 0.00390625f;  // 1/256

    PitchCorrectionLogic() = default;
    PitchCorrectionLogic(const PitchCorrectionLogic&) = delete;
    PitchCorrectionLogic& operator=(const PitchCorrectionLogic&) = delete;

    // Setup: creates the allowed notes if absent, sets the defaults (440 Hz, 100 %, 30 ms
    // release and glide, no offsets), the sample rate, then reset.
    void init(float sampleRate);
    // Re-derives the release samples and glide coefficient from the stored millisecond values.
    void setSampleRate(float sampleRate);
    // Clears running state; parameters and mask survive.
    void reset();
    // "calshift", "nqpoffs", "corrsmoothf", "ratio", "note_offset_cent", "allowed_notes";
    // other names are ignored. Needs init() first.
    void setParameter(const char* name, float value, float value2);
    // "corrsmoothf" gives the glide half-life in ms; every other name gives 0.
    float getParameter(const char* name) const;

    // Chooses the target for a tracked pitch (NoteNumber). midiTarget > 0 is a MIDI note;
    // 0 or below chooses from the allowed notes.
    void update(float pitch, float midiTarget);

    // One sample of the glide and of the clock. Real-time safe.
    void tick() {
        if (ratio == targetRatio) {
            coefInEffect = 1.0f;  // converged: the step below would change nothing
        } else {
            const float difference = targetRatio - ratio;
            float step = coefInEffect;
            if (std::fabs(difference) < kLockDistance) {
                coefInEffect = 1.0f;
                step = 1.0f;
            }
            ratio = ratio + step * difference;
        }
        if (SampleClock::atOrAfter(now, engageAt)) engageAt = SampleClock::wrap(now - 1LL);
        now = SampleClock::next(now);
    }

    // n calls of tick() at once. While the glide runs, perSample(i, ratio) is called with the
    // ratio after each of the first ticks (the glide's state in registers, the clocks advanced
    // afterwards: they do not depend on it); once the ratio has reached the target
    // (ratio == targetRatio, after which tick() changes only the clocks) the rest is done in one
    // step. Returns the number of calls; the ratio after every later tick is `ratio`.
    // Real-time safe.
    template <class PerSample>
    int glide(int n, PerSample&& perSample) {
        float r = ratio, coef = coefInEffect;
        const float t = targetRatio;
        int i = 0;
        for (; i < n && r != t; ++i) {
            const float difference = t - r;
            float step = coef;
            if (std::fabs(difference) < kLockDistance) {
                coef = 1.0f;
                step = 1.0f;
            }
            r = r + step * difference;
            perSample(i, r);
        }
        ratio = r;
        coefInEffect = coef;
        if (i > 0) advanceClocks(i);
        if (i < n) {
            coefInEffect = 1.0f;  // converged: the step would change nothing
            advanceClocks(n - i);
        }
        return i;
    }
    int glide(int n) {
        return glide(n, [](int, float) {});
    }

    // Output: the applied ratio.
    float ratio = 1.0f;

    // State, in the order of the logic's data model; public so that tests can inspect it.
    std::unique_ptr<AllowedNotes> allowedNotes;
    int now = 0;
    float target = 0.0f;
    int engageAt = 0;
    float coefInEffect = 0.0f;
    bool engaged = false;
    float targetRatio = 1.0f;
    float calShift = 0.0f;
    float calShiftHz = 440.0f;
    int releaseSamples = 0;
    float releaseMs = 30.0f;
    float glideCoef = 1.0f;
    float glideMs = 30.0f;
    float amount = 1.0f;
    float amountPercent = 100.0f;
    float sampleRate = 44100.0f;
    float noteOffset[12] = {};

private:
    // The clocks of n > 0 ticks: engageAt is pinned to now - 1 from the first tick at or after
    // it, and now advances.
    void advanceClocks(int n) {
        const int first = SampleClock::atOrAfter(now, engageAt)
                              ? 0
                              : static_cast<int>((static_cast<unsigned>(engageAt) - static_cast<unsigned>(now)) &
                                                 SampleClock::kMask);
        if (first < n) engageAt = SampleClock::wrap(static_cast<long long>(now) + n - 2);
        now = SampleClock::wrap(static_cast<long long>(now) + n);
    }
};
