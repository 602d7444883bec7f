// Test signals with a known pitch and the measurements the engine tests make on audio. Every
// signal here is a function of its arguments alone (no random numbers): the arguments a test
// prints or names are all it takes to make the same samples again.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vst/PITCHTRACK.h"

namespace testsig {

constexpr double kPi = 3.14159265358979323846;

inline double noteToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

inline std::vector<float> sine(double hz, double rate, int n, double amp = 0.5) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(amp * std::sin(2.0 * kPi * hz * i / rate));
    return v;
}

// Two partials: hz at amp and 2 * hz at amp / 2, summed before the one rounding to float.
inline std::vector<float> twoPartials(double hz, int n, double rate = 44100.0, double amp = 0.4) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        v[size_t(i)] = static_cast<float>(amp * std::sin(2 * kPi * hz * t) +
                                          0.5 * amp * std::sin(2 * kPi * (2 * hz) * t));
    }
    return v;
}

// Band-limited sawtooth: a ramp rising from -amp to +amp once per period, starting at 0 in the
// middle of its ramp (the Fourier series of 2*frac(f*t + 1/2) - 1, with the harmonics below
// 20 kHz and the Nyquist frequency; each harmonic by a rotating phasor).
inline std::vector<float> sawtooth(double hz, double rate, int n, double amp = 0.5) {
    std::vector<double> sum(n, 0.0);
    const double limit = std::min(rate / 2.0, 20000.0);
    for (int k = 1; k * hz < limit; ++k) {
        const double w = 2.0 * kPi * k * hz / rate;
        const double weight = (k % 2 == 1 ? 1.0 : -1.0) / k;
        const double cw = std::cos(w), sw = std::sin(w);
        double c = 1.0, s = 0.0;  // cos and sin of w * i
        for (int i = 0; i < n; ++i) {
            sum[i] += weight * s;
            const double c2 = c * cw - s * sw;
            s = s * cw + c * sw;
            c = c2;
            if ((i & 1023) == 1023) {  // keep the phasor on the unit circle
                const double r = 1.0 / std::sqrt(c * c + s * s);
                c *= r;
                s *= r;
            }
        }
    }
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(amp * 2.0 / kPi * sum[i]);
    return v;
}

// A voice-like signal: a glottal-like pulse train (Rosenberg pulse shape, its derivative being
// what the lips radiate), with a slight vibrato-free steadiness, through two formant
// resonators (an open vowel, about 700 Hz and 1200 Hz).
inline std::vector<float> voice(double hz, double rate, int n, double amp = 0.4) {
    std::vector<float> source(n);
    double phase = 0.0, previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double open = 0.6, closing = 0.25;  // fractions of the period
        double g;
        if (phase < open)
            g = 0.5 * (1.0 - std::cos(kPi * phase / open));
        else if (phase < open + closing)
            g = std::cos(0.5 * kPi * (phase - open) / closing);
        else
            g = 0.0;
        source[i] = static_cast<float>(g - previous);  // radiated flow derivative
        previous = g;
        phase += hz / rate;
        if (phase >= 1.0) phase -= 1.0;
    }
    std::vector<float> out(source);
    for (double formant : {700.0, 1200.0}) {
        const double bandwidth = 110.0;
        const double r = std::exp(-kPi * bandwidth / rate);
        const double c1 = 2.0 * r * std::cos(2.0 * kPi * formant / rate), c2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (int i = 0; i < n; ++i) {
            const double y = (1.0 - r) * out[i] + c1 * y1 + c2 * y2;
            y2 = y1;
            y1 = y;
            out[i] = static_cast<float>(y);
        }
    }
    float peak = 0.0f;
    for (float x : out) peak = std::max(peak, std::fabs(x));
    for (float& x : out) x = static_cast<float>(x * amp / peak);
    return out;
}

// The voiced tone of the plug-in, format and Windows tests: a parabolic wave (each half period a
// parabola, odd harmonics) whose frequency is hz * (1 + drift ramp + vibrato).
struct VoicedTone {
    double hz = 220.0;
    double rate = 44100.0;
    double vibrato = 0.004;  // depth of the 5 Hz vibrato, relative to hz
    // Exact arithmetic: the vibrato is a triangle and everything is made with + - * / and
    // truncation only, no library function, so that every compiler and system gives the same
    // bits (the Windows comparison makes it on both sides). Otherwise the vibrato is a sine.
    bool exact = false;
    // Relative rise of the pitch over the first second and back over the next (exact only).
    double drift = 0.0;
};

inline std::vector<float> voicedTone(const VoicedTone& s, int frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        double f;
        if (s.exact) {
            const double t = i / s.rate;
            double lfo = t * 5.0;  // triangle between -1 and 1
            lfo = lfo - double(int64_t(lfo));
            lfo = lfo < 0.5 ? 4.0 * lfo - 1.0 : 3.0 - 4.0 * lfo;
            const double ramp = t < 1.0 ? t : 2.0 - t;
            f = s.hz * (1.0 + s.drift * ramp + s.vibrato * lfo);
        } else {
            f = s.hz * (1.0 + s.vibrato * std::sin(2.0 * kPi * 5.0 * i / s.rate));
        }
        phase += f / s.rate;
        phase -= double(int64_t(phase));  // phase >= 0: the same as floor
        const double p = 2.0 * phase - 1.0;
        x[size_t(i)] = static_cast<float>(0.4 * (1.0 - p * p) * (p < 0 ? -1.0 : 1.0));
    }
    return x;
}

inline std::vector<float> voicedTone(double hz, int frames, double rate = 44100.0) {
    VoicedTone s;
    s.hz = hz;
    s.rate = rate;
    return voicedTone(s, frames);
}

// Mean frequency over [from, to) from the interpolated rising zero crossings.
inline double zeroCrossingHz(const std::vector<float>& v, int from, int to, double rate) {
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (int i = std::max(from, 1); i < to; ++i) {
        if (v[i - 1] < 0.0f && v[i] >= 0.0f) {
            const double t = (i - 1) + v[i - 1] / static_cast<double>(v[i - 1] - v[i]);
            if (first < 0.0) first = t;
            last = t;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

// Median of the pitches that the engine's own tracker reports over [from, to) of a signal it
// has heard from the start; 0 when it reports none.
inline double trackedPitch(const std::vector<float>& v, int from, int to, float rate) {
    PitchTracker t;
    t.init(rate);
    std::vector<float> pitches;
    for (int i = 0; i < to; ++i) {
        const bool changed = t.tick(v[i]);
        if (i >= from && changed && !t.unvoiced) pitches.push_back(t.pitch);
    }
    if (pitches.empty()) return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

}  // namespace testsig
