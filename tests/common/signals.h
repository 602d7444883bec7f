// Test signals with a known pitch and the measurements the engine tests make on audio.
#pragma once

#include <algorithm>
#include <cmath>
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
