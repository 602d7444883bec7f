// PitchCorrectionLogic: named parameters, target choice and target ratio.
#include "src/PCLOGIC.h"

#include "vst/NoteNumber.h"

#include <climits>
#include <cstring>

namespace {

// 2^(1/12) as a 32-bit float: the base of the target ratio.
constexpr float kSemitone = 1.0594631f;

// Pitch class 0..11 of a whole note number, negative ones included.
inline int pitchClass(int n) { return ((n % 12) + 12) % 12; }

// Truncation toward zero of an outside value, kept inside [lo, hi] (NaN gives lo), so that an
// absurd parameter value can never make the conversion undefined.
inline int truncateInto(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace

void PitchCorrectionLogic::init(float rate) {
    if (!allowedNotes) allowedNotes = std::make_unique<AllowedNotes>();
    setParameter("calshift", 440.0f, 0.0f);
    setParameter("ratio", 100.0f, 0.0f);
    releaseMs = 30.0f;
    glideMs = 30.0f;
    for (float& o : noteOffset) o = 0.0f;
    setSampleRate(rate);
    reset();
}

void PitchCorrectionLogic::setSampleRate(float rate) {
    sampleRate = rate;
    setParameter("nqpoffs", releaseMs, 0.0f);
    setParameter("corrsmoothf", glideMs, 0.0f);
}

void PitchCorrectionLogic::reset() {
    now = 0;
    target = 0.0f;
    engageAt = 0;
    coefInEffect = 0.0f;
    engaged = false;
    targetRatio = 1.0f;
    ratio = 1.0f;
}

void PitchCorrectionLogic::setParameter(const char* name, float value, float value2) {
    if (name == nullptr) return;
    if (std::strcmp(name, "calshift") == 0) {
        calShiftHz = value;
        calShift = static_cast<float>(NoteNumber::semitonesAbove440(static_cast<double>(value)));
    } else if (std::strcmp(name, "nqpoffs") == 0) {
        releaseMs = value;
        // Kept below half the clock's range, so that the release stays a release.
        releaseSamples = truncateInto(static_cast<double>(value) * sampleRate / 1000.0, 0,
                                      SampleClock::kHalf - 1);
    } else if (std::strcmp(name, "corrsmoothf") == 0) {
        glideMs = value;
        if (!(value >= 1.0f)) {
            glideCoef = 1.0f;
        } else {
            const double n = static_cast<double>(value) * sampleRate / 1000.0;
            glideCoef = static_cast<float>(1.0 - std::pow(0.5, 1.0 / n));
        }
    } else if (std::strcmp(name, "ratio") == 0) {
        amountPercent = value;
        amount = value / 100.0f;
    } else if (std::strcmp(name, "note_offset_cent") == 0) {
        // trunc(value) lies in 0..11 exactly when value lies in (-1, 12).
        if (value > -1.0f && value < 12.0f) noteOffset[static_cast<int>(value)] = value2 / 100.0f;
    } else if (std::strcmp(name, "allowed_notes") == 0) {
        if (allowedNotes) allowedNotes->setMask(truncateInto(value, INT_MIN, INT_MAX));
    }
}

float PitchCorrectionLogic::getParameter(const char* name) const {
    if (name != nullptr && std::strcmp(name, "corrsmoothf") == 0) return glideMs;
    return 0.0f;
}

void PitchCorrectionLogic::update(float pitch, float midiTarget) {
    const float f = pitch - calShift;
    const int g = truncateInto(f, -(1 << 20), 1 << 20);
    float e;
    if (midiTarget <= 0.0f || !(midiTarget == midiTarget)) {
        if (allowedNotes->empty()) {
            // No note is allowed: leave the pitch uncorrected and glide back to ratio 1.
            targetRatio = 1.0f;
            coefInEffect = glideCoef;
            engaged = false;
            return;
        }
        const int k = pitchClass(g);
        const int lower = g + allowedNotes->down(k);
        const int upper = g + allowedNotes->up(k);
        if (lower < 0 || upper < 0) {
            e = f;
        } else {
            const float below = f - static_cast<float>(lower);
            const float above = static_cast<float>(upper) - f;
            e = static_cast<float>(below < above ? lower : upper);  // a tie goes up
        }
    } else {
        e = midiTarget;
    }

    const bool midiMode = midiTarget > 0.0f;
    if (!(midiMode && glideCoef >= 1.0f) && e != target) {
        engageAt = SampleClock::wrap(static_cast<long long>(now) + releaseSamples);
        target = e;
        coefInEffect = glideCoef;
    }

    float power = 0.0f;
    if (SampleClock::atOrAfter(now, engageAt)) {
        const int eClass = pitchClass(truncateInto(e, -(1 << 20), 1 << 20));
        power = ((e - f) + noteOffset[eClass]) * amount;
        if (!engaged) {
            engaged = true;
            coefInEffect = glideCoef;
        }
        engageAt = SampleClock::wrap(now - 1LL);
    } else {
        engaged = false;
    }

    float r = static_cast<float>(std::pow(static_cast<double>(kSemitone), static_cast<double>(power)));
    if (r > kMaxRatio)
        r = kMaxRatio;
    else if (r < kMinRatio)
        r = kMinRatio;
    else if (!(r == r))
        r = 1.0f;  // a non-finite pitch or parameter never reaches the shifter
    targetRatio = r;
}
