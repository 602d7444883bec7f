// Engine throughput: time per sample of VoiceCorrector::process on a sung voice and on silence
// at 44.1 and 96 kHz, and of the pitch tracker and the pitch shifter alone. The counter
// "per_sample" is the time per sample (targets for the whole engine on one core at 44.1 kHz:
// 6 ns on a voice, 5 ns on silence). Take the best of several runs pinned to one core:
//   taskset -c 2 build/release/bench/bench_engine --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "src/PITCHSHIFT.h"
#include "src/VOCO.h"
#include "vst/PITCHTRACK.h"

namespace {

constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

// Two seconds of a voice-like signal: a glottal-like pulse (its derivative) through two formant
// resonators, 30 cents flat of A3, with a slow vibrato so that the correction keeps working.
std::vector<float> voice(double rate) {
    const int n = static_cast<int>(2 * rate);
    std::vector<float> v(n);
    double phase = 0.0, previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double g = phase < 0.6    ? 0.5 * (1.0 - std::cos(kPi * phase / 0.6))
                         : phase < 0.85 ? std::cos(0.5 * kPi * (phase - 0.6) / 0.25)
                                        : 0.0;
        v[i] = static_cast<float>(g - previous);
        previous = g;
        const double hz = 440.0 * std::pow(2.0, (56.7 - 69.0) / 12.0) *
                          (1.0 + 0.01 * std::sin(2.0 * kPi * 5.0 * i / rate));
        phase += hz / rate;
        if (phase >= 1.0) phase -= 1.0;
    }
    for (double formant : {700.0, 1200.0}) {
        const double r = std::exp(-kPi * 110.0 / rate);
        const double c1 = 2.0 * r * std::cos(2.0 * kPi * formant / rate), c2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (float& x : v) {
            const double y = (1.0 - r) * x + c1 * y1 + c2 * y2;
            y2 = y1;
            y1 = y;
            x = static_cast<float>(y * 4.0);
        }
    }
    return v;
}

void perSample(benchmark::State& state, long samples) {
    state.SetItemsProcessed(samples);
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate |
                                                             benchmark::Counter::kInvert);
}

void engine(benchmark::State& state, bool voiced) {
    const double rate = static_cast<double>(state.range(0));
    const std::vector<float> in = voiced ? voice(rate) : std::vector<float>(static_cast<int>(2 * rate), 0.0f);
    std::vector<float> out(kBlock);
    VoiceCorrector e;
    e.init(static_cast<float>(rate));
    size_t pos = 0;
    long samples = 0;
    for (auto _ : state) {
        if (pos + kBlock > in.size()) pos = 0;
        e.process(const_cast<float*>(in.data() + pos), kBlock, out.data(), false);
        benchmark::DoNotOptimize(out.data());
        pos += kBlock;
        samples += kBlock;
    }
    perSample(state, samples);
}

void BM_EngineVoiced(benchmark::State& state) { engine(state, true); }
void BM_EngineSilence(benchmark::State& state) { engine(state, false); }

// The tracker and the shifter as the engine runs them: a block at a time.
void BM_Tracker(benchmark::State& state) {
    const std::vector<float> in = voice(44100.0);
    PitchTracker t;
    t.init(44100.0f);
    std::vector<PitchTracker::Report> reports(PitchTracker::kMaxBlock);
    size_t pos = 0;
    long samples = 0;
    for (auto _ : state) {
        if (pos + kBlock > in.size()) pos = 0;
        for (int i = 0; i < kBlock; i += PitchTracker::kMaxBlock)
            benchmark::DoNotOptimize(t.run(in.data() + pos + i, PitchTracker::kMaxBlock, reports.data()));
        pos += kBlock;
        samples += kBlock;
    }
    perSample(state, samples);
}

void BM_Shifter(benchmark::State& state) {
    const std::vector<float> in = voice(44100.0);
    PitchShifter s;
    s.init(44100.0f);
    s.setRatio(1.02f);
    s.setPeriod(207.0f);
    std::vector<float> out(kBlock);
    size_t pos = 0;
    long samples = 0;
    for (auto _ : state) {
        if (pos + kBlock > in.size()) pos = 0;
        s.run(in.data() + pos, out.data(), kBlock, 1.02f);
        benchmark::DoNotOptimize(out.data());
        pos += kBlock;
        samples += kBlock;
    }
    perSample(state, samples);
}

}  // namespace

BENCHMARK(BM_EngineVoiced)->Arg(44100)->Arg(96000);
BENCHMARK(BM_EngineSilence)->Arg(44100)->Arg(96000);
BENCHMARK(BM_Tracker);
BENCHMARK(BM_Shifter);

BENCHMARK_MAIN();
