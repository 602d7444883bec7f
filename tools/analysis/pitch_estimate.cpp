// The host's own pitch estimate (YIN) and the distance of a pitch curve from allowed notes.
#include "tools/analysis/pitch_estimate.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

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
// r(tau) = sum over j < window of w[j] w[j + tau], for tau = 0..lags-1, by direct sums.
class DirectCorrelation {
public:
    DirectCorrelation(size_t window, size_t lags) : window_(window), lags_(lags) {}
    void compute(const float* w, float* r) const {
        for (size_t tau = 0; tau < lags_; ++tau) r[tau] = dot(w, w + tau, window_);
    }

private:
    size_t window_, lags_;
};

// The same through real FFTs of size n >= window + lags - 1 (no circular wrap at the lags
// needed): the window A and the stretch B = w[0 .. window + lags - 1) transformed, and
// r = IFFT(conj(FA) FB) / n.
class FftCorrelation {
public:
    FftCorrelation(size_t window, size_t lags)
        : window_(window), lags_(lags), span_(window + lags - 1),
          n_(static_cast<size_t>(kiss_fftr_next_fast_size_real(static_cast<int>(span_)))),
          forward_(kiss_fftr_alloc(static_cast<int>(n_), 0, nullptr, nullptr)),
          inverse_(kiss_fftr_alloc(static_cast<int>(n_), 1, nullptr, nullptr)),
          time_(n_, 0.0f), a_(n_ / 2 + 1), b_(n_ / 2 + 1) {
        if (forward_ == nullptr || inverse_ == nullptr) throw std::bad_alloc();
    }
    ~FftCorrelation() {
        kiss_fftr_free(forward_);
        kiss_fftr_free(inverse_);
    }
    FftCorrelation(const FftCorrelation&) = delete;
    FftCorrelation& operator=(const FftCorrelation&) = delete;

    void compute(const float* w, float* r) {
        std::copy(w, w + window_, time_.begin());
        std::fill(time_.begin() + static_cast<std::ptrdiff_t>(window_), time_.end(), 0.0f);
        kiss_fftr(forward_, time_.data(), a_.data());
        std::copy(w, w + span_, time_.begin());
        kiss_fftr(forward_, time_.data(), b_.data());
        for (size_t k = 0; k < a_.size(); ++k) {
            const float re = a_[k].r * b_[k].r + a_[k].i * b_[k].i;
            const float im = a_[k].r * b_[k].i - a_[k].i * b_[k].r;
            b_[k].r = re;
            b_[k].i = im;
        }
        kiss_fftri(inverse_, b_.data(), time_.data());
        const float scale = 1.0f / static_cast<float>(n_);
        for (size_t tau = 0; tau < lags_; ++tau) r[tau] = time_[tau] * scale;
    }

private:
    size_t window_, lags_, span_, n_;
    kiss_fftr_cfg forward_, inverse_;
    std::vector<float> time_;
    std::vector<kiss_fft_cpx> a_, b_;
};


// One analysis frame: its window's difference function, normalised, and the first deep dip.
template <class Correlation>
class FrameAnalyser {
public:
    FrameAnalyser(double rate, const PitchOptions& o, size_t tauMin, size_t tauMax)
        : rate_(rate), o_(o), tauMin_(tauMin), tauMax_(tauMax), window_(tauMax),
          correlation_(window_, tauMax + 2), d_(tauMax + 2), raw_(tauMax + 2), r_(tauMax + 2),
          energy_(window_ + tauMax + 3) {}

    PitchFrame analyse(const float* w, size_t start) {
        const size_t tauMax = tauMax_, window = window_;
        // Running energies of the shifted windows make d(tau) = e(0) + e(tau) - 2 r(tau).
        energy_[0] = 0;
        for (size_t j = 0; j < window + tauMax + 2; ++j) energy_[j + 1] = energy_[j] + double(w[j]) * w[j];
        const double e0 = energy_[window];
        PitchFrame f;
        f.seconds = (start + 0.5 * (window + tauMax)) / rate_;
        f.level = static_cast<float>(std::sqrt(e0 / window));
        if (f.level < o_.silence) return f;
        correlation_.compute(w, r_.data());
        std::vector<float>& d = d_;
        for (size_t tau = 1; tau <= tauMax + 1; ++tau) {
            const double et = energy_[tau + window] - energy_[tau];
            d[tau] = static_cast<float>(std::max(0.0, e0 + et - 2.0 * r_[tau]));
        }
        // Cumulative mean normalisation (raw differences kept for the interpolation).
        raw_.assign(d.begin(), d.end());
        double sum = 0;
        d[0] = 1;
        for (size_t tau = 1; tau <= tauMax + 1; ++tau) {
            sum += d[tau];
            d[tau] = sum > 0 ? static_cast<float>(d[tau] * tau / sum) : 1.0f;
        }
        // The first dip that is both below the threshold and close to the deepest one, so that
        // a strong second harmonic (a dip at half the period) is not taken for the pitch.
        float deepest = 1e9f;
        for (size_t tau = tauMin_; tau <= tauMax; ++tau) deepest = std::min(deepest, d[tau]);
        const double accept = std::min(o_.threshold, deepest + 0.05);
        size_t best = 0;
        for (size_t tau = tauMin_; tau <= tauMax; ++tau) {
            if (d[tau] <= accept) {
                while (tau + 1 <= tauMax && d[tau + 1] < d[tau]) ++tau;
                best = tau;
                break;
            }
        }
        if (best != 0) {
            // Parabola through the raw differences around the dip.
            const double a = raw_[best - 1], b = raw_[best], c = raw_[best + 1];
            const double denom = a - 2 * b + c;
            const double shift = denom > 0 ? 0.5 * (a - c) / denom : 0.0;
            const double period = best + std::clamp(shift, -1.0, 1.0);
            f.hz = rate_ / period;
        }
        return f;
    }

private:
    double rate_;
    const PitchOptions& o_;
    size_t tauMin_, tauMax_, window_;
    Correlation correlation_;
    std::vector<float> d_, raw_, r_;
    std::vector<double> energy_;
};

// Frames are independent, so they are shared out in chunks among threads (each with its own
// buffers and FFT plans); every frame's result is the same whatever the number of threads. The
// calling thread works too and alone calls the progress callback, between its chunks.
template <class Correlation>
std::vector<PitchFrame> analyseAll(const float* x, size_t count, double rate, const PitchOptions& o, size_t tauMin,
                                   size_t tauMax, size_t hop) {
    const size_t window = tauMax;
    const size_t total = (count - (window + tauMax + 2)) / hop + 1;
    std::vector<PitchFrame> frames(total);
    constexpr size_t kChunk = 128;
    const size_t chunks = (total + kChunk - 1) / kChunk;
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    auto work = [&](FrameAnalyser<Correlation>& a) {
        for (;;) {
            const size_t c = next.fetch_add(1);
            if (c >= chunks || stop.load()) return false;
            const size_t end = std::min(total, (c + 1) * kChunk);
            for (size_t i = c * kChunk; i < end; ++i) frames[i] = a.analyse(x + i * hop, i * hop);
            done.fetch_add(end - c * kChunk);
            return true;
        }
    };
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = o.threads > 0 ? static_cast<size_t>(o.threads) - 1 : std::min<size_t>(hw, 16) - 1;
    std::vector<std::thread> pool;
    for (size_t t = 0; t < std::min(helpers, chunks > 0 ? chunks - 1 : 0); ++t) {
        pool.emplace_back([&] {
            FrameAnalyser<Correlation> a(rate, o, tauMin, tauMax);
            while (work(a)) {
            }
        });
    }
    try {
        FrameAnalyser<Correlation> a(rate, o, tauMin, tauMax);
        do {
            if (o.progress) o.progress(done.load(), total);
        } while (work(a));
        for (std::thread& t : pool) t.join();
        if (o.progress) o.progress(total, total);
    } catch (...) {
        stop.store(true);
        for (std::thread& t : pool) {
            if (t.joinable()) t.join();
        }
        throw;
    }
    return frames;
}

}  // namespace

std::vector<PitchFrame> estimatePitch(const float* x, size_t count, double rate, const PitchOptions& o) {
    const size_t tauMin = std::max<size_t>(2, static_cast<size_t>(rate / o.maxHz));
    const size_t tauMax = static_cast<size_t>(rate / o.minHz) + 1;
    const size_t window = tauMax;  // integration window: one period of the lowest pitch
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(rate * o.hopSeconds));
    if (count < window + tauMax + 2) return {};
    if (o.direct) return analyseAll<DirectCorrelation>(x, count, rate, o, tauMin, tauMax, hop);
    return analyseAll<FftCorrelation>(x, count, rate, o, tauMin, tauMax, hop);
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
