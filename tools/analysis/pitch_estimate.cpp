// The host's own pitch estimate (YIN) and the distance of a pitch curve from allowed notes.
#include "tools/analysis/pitch_estimate.h"

#include <kiss_fftr.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// The transform sizes at which kissfft's real transform takes less time than at any larger size
// (measured for 256 to 6200 points: bench/bench_host_pitch_estimate shows the effect); the
// smallest of them that holds the stretch is the fastest size for it. 1350 points, for
// instance, take less time than 1280.
const int kFastRealSizes[] = {270, 300, 320, 360, 400, 450, 512, 540, 600, 640, 720, 750, 810, 900,
                              960, 972, 1000, 1080, 1200, 1350, 1440, 1500, 1620, 1800, 2048, 2160, 2250, 2430,
                              2700, 2880, 2916, 3000, 3240, 3600, 4050, 4320, 4500, 4860, 5400, 5760, 6000, 6144};

size_t fftSizeFor(size_t span) {
    for (int n : kFastRealSizes) {
        if (static_cast<size_t>(n) >= span) return static_cast<size_t>(n);
    }
    return static_cast<size_t>(kiss_fftr_next_fast_size_real(static_cast<int>(span)));
}

// The same through real FFTs of size n >= window + lags - 1 (no circular wrap at the lags
// needed): the window A and the stretch B = w[0 .. window + lags - 1) transformed, and
// r = IFFT(conj(FA) FB) / n.
class FftCorrelation {
public:
    FftCorrelation(size_t window, size_t lags)
        : window_(window), lags_(lags), span_(window + lags - 1),
          n_(fftSizeFor(span_)),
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


// p[0] = 0 and p[i + 1] = x[0] + ... + x[i] for i < n. The sums run in four blocks at once, so
// that each addition need not wait for the one before it, and the blocks are then moved up by
// the sums of those before them.
void prefixSums(const double* x, size_t n, double* p) {
    const size_t q = n / 4;
    double a = 0, b = 0, c = 0, e = 0;
    p[0] = 0;
    for (size_t i = 0; i < q; ++i) {
        a += x[i];
        b += x[q + i];
        c += x[2 * q + i];
        e += x[3 * q + i];
        p[i + 1] = a;
        p[q + i + 1] = b;
        p[2 * q + i + 1] = c;
        p[3 * q + i + 1] = e;
    }
    for (size_t i = 4 * q; i < n; ++i) {
        e += x[i];
        p[i + 1] = e;
    }
    const double offsets[4] = {0, a, a + b, a + b + c};
    for (size_t k = 1; k < 4; ++k) {
        const size_t end = k == 3 ? n : (k + 1) * q;
        for (size_t i = k * q; i < end; ++i) p[i + 1] += offsets[k];
    }
}

// One analysis frame: its window's difference function, normalised, and the first deep dip.
template <class Correlation>
class FrameAnalyser {
public:
    FrameAnalyser(double rate, const PitchOptions& o, size_t tauMin, size_t tauMax)
        : rate_(rate), o_(o), tauMin_(tauMin), tauMax_(tauMax), window_(tauMax),
          correlation_(window_, tauMax + 2), d_(tauMax + 2), raw_(tauMax + 2), r_(tauMax + 2),
          energy_(window_ + tauMax + 3), sums_(tauMax + 2), scratch_(window_ + tauMax + 2) {}

    PitchFrame analyse(const float* w, size_t start) {
        const size_t tauMax = tauMax_, window = window_;
        // Running energies of the shifted windows make d(tau) = e(0) + e(tau) - 2 r(tau).
        scratch_.resize(window + tauMax + 2);
        for (size_t j = 0; j < scratch_.size(); ++j) scratch_[j] = double(w[j]) * w[j];
        prefixSums(scratch_.data(), scratch_.size(), energy_.data());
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
        for (size_t tau = 1; tau <= tauMax + 1; ++tau) scratch_[tau - 1] = d[tau];
        prefixSums(scratch_.data(), tauMax + 1, sums_.data());
        d[0] = 1;
        for (size_t tau = 1; tau <= tauMax + 1; ++tau) {
            const double sum = sums_[tau];
            d[tau] = sum > 0 ? static_cast<float>(d[tau] * static_cast<double>(tau) / sum) : 1.0f;
        }
        // The first dip that is both below the threshold and close to the deepest one, so that
        // a strong second harmonic (a dip at half the period) is not taken for the pitch.
        float lanes[8] = {1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f};  // eight minima at once
        size_t tau8 = tauMin_;
        for (; tau8 + 8 <= tauMax + 1; tau8 += 8) {
            for (size_t k = 0; k < 8; ++k) lanes[k] = std::min(lanes[k], d[tau8 + k]);
        }
        for (; tau8 <= tauMax; ++tau8) lanes[0] = std::min(lanes[0], d[tau8]);
        const float deepest = *std::min_element(lanes, lanes + 8);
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
    std::vector<double> energy_, sums_, scratch_;  // scratch_: the squares, then the differences
};

// ---- The stream ----------------------------------------------------------------------------------
//
// Samples are kept from the start of the next frame not yet analysed; when enough have come for
// a batch of frames, the batch is shared out in chunks among the workers (each with its own
// buffers and FFT plans) and the calling thread, and its frames are handed to the sink in order.
// Memory is the batch's samples and frames, whatever the length of the stream; every frame's
// result is the same whatever the number of threads or the size of the pieces pushed.

class AnyAnalyser {
public:
    virtual ~AnyAnalyser() = default;
    virtual PitchFrame analyse(const float* w, size_t start) = 0;
};
template <class Correlation>
class AnalyserOf : public AnyAnalyser {
public:
    AnalyserOf(double rate, const PitchOptions& o, size_t tauMin, size_t tauMax) : a_(rate, o, tauMin, tauMax) {}
    PitchFrame analyse(const float* w, size_t start) override { return a_.analyse(w, start); }

private:
    FrameAnalyser<Correlation> a_;
};

}  // namespace

size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<size_t>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

struct PitchStream::Impl {
    static constexpr size_t kChunk = 128;  // frames per share of a batch

    Impl(double rate, const PitchOptions& o)
        : rate(rate), options(o),
          tauMin(std::max<size_t>(2, static_cast<size_t>(rate / o.maxHz))),
          tauMax(static_cast<size_t>(rate / o.minHz) + 1),
          span(2 * tauMax + 2),  // the window (one period of the lowest pitch) and the lags
          hop(PitchStream::hopFor(rate, o)),
          threads(o.threads > 0 ? static_cast<size_t>(o.threads) : std::min(usableCores(), kMaxThreads)),
          batchFrames(kChunk * std::max<size_t>(2, 2 * threads)) {
        // Every analyser exists before any worker starts (a worker holds its own by reference).
        for (size_t t = 0; t < threads; ++t) analysers.push_back(makeAnalyser());
        for (size_t t = 1; t < threads; ++t) {
            AnyAnalyser& own = *analysers[t];
            pool.emplace_back([this, &own] { workerLoop(own); });
        }
    }
    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        for (std::thread& t : pool) t.join();
    }

    std::unique_ptr<AnyAnalyser> makeAnalyser() const {
        if (options.direct) return std::make_unique<AnalyserOf<DirectCorrelation>>(rate, options, tauMin, tauMax);
        return std::make_unique<AnalyserOf<FftCorrelation>>(rate, options, tauMin, tauMax);
    }

    // Frames whose samples are all in the buffer.
    size_t ready() const {
        const size_t firstStart = next * hop - base;
        if (samples.size() < firstStart + span) return 0;
        return (samples.size() - firstStart - span) / hop + 1;
    }

    // Shares out the chunks of the current batch until none is left.
    void work(AnyAnalyser& a) {
        for (;;) {
            const size_t c = nextChunk.fetch_add(1);
            if (c >= chunks) return;
            const size_t end = std::min(batch.size(), (c + 1) * kChunk);
            for (size_t i = c * kChunk; i < end; ++i) {
                const size_t start = (next + i) * hop;
                batch[i] = a.analyse(samples.data() + (start - base), start);
            }
            doneChunks.fetch_add(1);
        }
    }

    // A worker joins each batch it is woken for; the batch ends when every chunk is done and no
    // worker is still inside it, so that the buffers may then change.
    void workerLoop(AnyAnalyser& a) {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return quit || (open && generation != seen); });
                if (quit) return;
                seen = generation;
                ++active;
            }
            work(a);
            {
                std::lock_guard<std::mutex> lock(mutex);
                --active;
            }
            finished.notify_all();
        }
    }

    void runBatch(size_t frames, const std::function<void(const PitchFrame&)>& sink) {
        batch.resize(frames);
        chunks = (frames + kChunk - 1) / kChunk;
        nextChunk.store(0);
        doneChunks.store(0);
        const bool shared = chunks > 1 && !pool.empty();
        if (shared) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++generation;
                open = true;
            }
            wake.notify_all();
        }
        work(*analysers[0]);
        if (shared) {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return doneChunks.load() == chunks && active == 0; });
            open = false;  // a worker woken only now stays out
        }
        next += frames;
        // The samples before the next frame's start are no longer needed.
        const size_t drop = std::min(next * hop - base, samples.size());
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(drop));
        base += drop;
        for (const PitchFrame& f : batch) sink(f);
    }

    double rate;
    PitchOptions options;
    size_t tauMin, tauMax, span, hop, threads, batchFrames;
    std::vector<std::unique_ptr<AnyAnalyser>> analysers;
    std::vector<std::thread> pool;

    std::vector<float> samples;  // from the absolute sample `base` on
    size_t base = 0;
    size_t next = 0;  // the next frame to analyse
    std::vector<PitchFrame> batch;
    size_t chunks = 0;  // written only while no worker is inside a batch
    std::atomic<size_t> nextChunk{0}, doneChunks{0};

    std::mutex mutex;
    std::condition_variable wake, finished;
    uint64_t generation = 0;
    size_t active = 0;  // workers inside the current batch
    bool open = false;  // a batch is being shared out
    bool quit = false;
};

PitchStream::PitchStream(double sampleRate, const PitchOptions& options, Sink sink)
    : impl_(std::make_unique<Impl>(sampleRate, options)), sink_(std::move(sink)) {}

PitchStream::~PitchStream() = default;

void PitchStream::push(const float* samples, size_t count) {
    Impl& s = *impl_;
    const size_t piece = s.batchFrames * s.hop;
    while (count > 0) {
        // A batch's worth of new samples at a time, so that memory stays bounded.
        const size_t take = std::min(count, piece);
        s.samples.insert(s.samples.end(), samples, samples + take);
        samples += take;
        count -= take;
        while (s.ready() >= s.batchFrames) s.runBatch(s.batchFrames, sink_);
    }
}

void PitchStream::finish() {
    Impl& s = *impl_;
    const size_t left = s.ready();
    if (left > 0) s.runBatch(left, sink_);
}

size_t PitchStream::threads() const { return impl_->threads; }
size_t PitchStream::framesDone() const { return impl_->next; }

size_t PitchStream::framesFor(size_t count, double sampleRate, const PitchOptions& o) {
    const size_t tauMax = static_cast<size_t>(sampleRate / o.minHz) + 1;
    const size_t span = 2 * tauMax + 2;
    return count < span ? 0 : (count - span) / hopFor(sampleRate, o) + 1;
}

size_t PitchStream::hopFor(double sampleRate, const PitchOptions& o) {
    return std::max<size_t>(1, static_cast<size_t>(sampleRate * o.hopSeconds));
}

std::vector<PitchFrame> estimatePitch(const float* x, size_t count, double rate, const PitchOptions& o) {
    std::vector<PitchFrame> frames;
    const size_t total = PitchStream::framesFor(count, rate, o);
    frames.reserve(total);
    PitchStream stream(rate, o, [&](const PitchFrame& f) { frames.push_back(f); });
    constexpr size_t kPiece = 1 << 16;
    for (size_t at = 0; at < count; at += kPiece) {
        if (o.progress) o.progress(frames.size(), total);
        stream.push(x + at, std::min(kPiece, count - at));
    }
    stream.finish();
    if (o.progress) o.progress(total, total);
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

void DeviationCounter::add(const PitchFrame& f) {
    if (!f.voiced()) return;
    const double cents = std::fabs(centsFromNearest(hzToNote(f.hz), mask_));
    const size_t bin = std::min<size_t>(counts_.size() - 1, static_cast<size_t>(std::lround(cents * 100)));
    ++counts_[bin];
    ++voiced_;
}

DeviationStats DeviationCounter::stats() const {
    DeviationStats s;
    s.voicedFrames = voiced_;
    if (voiced_ == 0) return s;
    // The value at rank q (0..1) of the sorted values, interpolated as deviationFromNotes does.
    auto at = [&](double q) {
        const double pos = q * static_cast<double>(voiced_ - 1);
        const size_t i = static_cast<size_t>(pos);
        const double frac = pos - static_cast<double>(i);
        auto value = [&](size_t rank) {
            size_t seen = 0;
            for (size_t b = 0; b < counts_.size(); ++b) {
                seen += counts_[b];
                if (seen > rank) return static_cast<double>(b) / 100.0;
            }
            return 600.0;
        };
        return i + 1 < voiced_ ? value(i) * (1 - frac) + value(i + 1) * frac : value(i);
    };
    s.medianCents = at(0.5);
    s.p90Cents = at(0.9);
    return s;
}

}  // namespace cantorix::tools
