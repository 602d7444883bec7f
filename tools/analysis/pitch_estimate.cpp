// The host's own pitch estimate (YIN) and the distance of a pitch curve from allowed notes.
#include "tools/analysis/pitch_estimate.h"

#include <algorithm>
#include <cmath>

namespace cantorix::tools {

double hzToNote(double hz) { return 69.0 + 12.0 * std::log2(hz / 440.0); }
double noteToHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

namespace {
// Eight partial sums, so that the compiler can keep them in one vector register.
float dot(const float* a, const float* b, size_t n) {
    float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        for (int k = 0; k < 8; ++k) acc[k] += a[j + k] * b[j + k];
    }
    float r = 0;
    for (; j < n; ++j) r += a[j] * b[j];
    for (float v : acc) r += v;
    return r;
}
}  // namespace

std::vector<PitchFrame> estimatePitch(const float* x, size_t count, double rate,
                                      const PitchOptions& o) {
    std::vector<PitchFrame> frames;
    const size_t tauMin = std::max<size_t>(2, static_cast<size_t>(rate / o.maxHz));
    const size_t tauMax = static_cast<size_t>(rate / o.minHz) + 1;
    const size_t window = tauMax;  // integration window: one period of the lowest pitch
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(rate * o.hopSeconds));
    if (count < window + tauMax + 2) return frames;
    std::vector<float> d(tauMax + 2), raw(tauMax + 2);
    std::vector<double> energy(window + tauMax + 3);
    for (size_t start = 0; start + window + tauMax + 2 <= count; start += hop) {
        const float* w = x + start;
        // Running energies of the shifted windows make d(tau) = e(0) + e(tau) - 2 r(tau).
        energy[0] = 0;
        for (size_t j = 0; j < window + tauMax + 2; ++j) energy[j + 1] = energy[j] + double(w[j]) * w[j];
        const double e0 = energy[window];
        PitchFrame f;
        f.seconds = (start + 0.5 * (window + tauMax)) / rate;
        f.level = static_cast<float>(std::sqrt(e0 / window));
        if (f.level < o.silence) {
            frames.push_back(f);
            continue;
        }
        for (size_t tau = 1; tau <= tauMax + 1; ++tau) {
            const float r = dot(w, w + tau, window);
            const double et = energy[tau + window] - energy[tau];
            d[tau] = static_cast<float>(std::max(0.0, e0 + et - 2.0 * r));
        }
        // Cumulative mean normalisation (raw differences kept for the interpolation).
        raw.assign(d.begin(), d.end());
        double sum = 0;
        d[0] = 1;
        for (size_t tau = 1; tau <= tauMax + 1; ++tau) {
            sum += d[tau];
            d[tau] = sum > 0 ? static_cast<float>(d[tau] * tau / sum) : 1.0f;
        }
        // The first dip that is both below the threshold and close to the deepest one, so that
        // a strong second harmonic (a dip at half the period) is not taken for the pitch.
        float deepest = 1e9f;
        for (size_t tau = tauMin; tau <= tauMax; ++tau) deepest = std::min(deepest, d[tau]);
        const double accept = std::min(o.threshold, deepest + 0.05);
        size_t best = 0;
        for (size_t tau = tauMin; tau <= tauMax; ++tau) {
            if (d[tau] <= accept) {
                while (tau + 1 <= tauMax && d[tau + 1] < d[tau]) ++tau;
                best = tau;
                break;
            }
        }
        if (best != 0) {
            // Parabola through the raw differences around the dip.
            const double a = raw[best - 1], b = raw[best], c = raw[best + 1];
            const double denom = a - 2 * b + c;
            const double shift = denom > 0 ? 0.5 * (a - c) / denom : 0.0;
            const double period = best + std::clamp(shift, -1.0, 1.0);
            f.hz = rate / period;
        }
        frames.push_back(f);
    }
    return frames;
}

double centsFromNearest(double note, int mask) {
    if ((mask & 0xFFF) == 0) mask = 0xFFF;
    const double base = std::floor(note);
    double best = 1e9;
    for (int k = -12; k <= 12; ++k) {
        const double candidate = base + k;
        const int pc = ((static_cast<int>(candidate) % 12) + 12) % 12;
        if ((mask & (1 << pc)) == 0) continue;
        const double cents = (note - candidate) * 100.0;
        if (std::fabs(cents) < std::fabs(best)) best = cents;
    }
    return best;
}

DeviationStats deviationFromNotes(const std::vector<PitchFrame>& frames, int mask) {
    std::vector<double> cents;
    for (const PitchFrame& f : frames) {
        if (f.voiced()) cents.push_back(std::fabs(centsFromNearest(hzToNote(f.hz), mask)));
    }
    DeviationStats s;
    s.voicedFrames = cents.size();
    if (cents.empty()) return s;
    std::sort(cents.begin(), cents.end());
    auto at = [&](double q) {
        const double pos = q * (cents.size() - 1);
        const size_t i = static_cast<size_t>(pos);
        const double frac = pos - i;
        return i + 1 < cents.size() ? cents[i] * (1 - frac) + cents[i + 1] * frac : cents[i];
    };
    s.medianCents = at(0.5);
    s.p90Cents = at(0.9);
    return s;
}

}  // namespace cantorix::tools
