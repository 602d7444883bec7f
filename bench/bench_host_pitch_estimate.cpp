// The host's pitch estimate (reports, --csv, analyze): the FFT correlation against the direct
// sums it replaced, on one thread and shared among the cores it may use (threads 0), over ten
// seconds of the synthesised voice at common rates. The former estimator is direct:1 threads:1.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/analysis/pitch_estimate.h"
#include "tools/analysis/voice_synth.h"

using namespace cantorix::tools;

namespace {

const std::vector<float>& voice(double rate) {
    static std::vector<std::pair<double, std::vector<float>>> cache;
    for (const auto& c : cache) {
        if (c.first == rate) return c.second;
    }
    std::vector<float> v;
    while (v.size() < static_cast<size_t>(10 * rate)) {
        const std::vector<float> phrase = synthesizeVoice(demoPhrase(9, 0xAD5), rate);
        v.insert(v.end(), phrase.begin(), phrase.end());
    }
    v.resize(static_cast<size_t>(10 * rate));
    cache.push_back({rate, std::move(v)});
    return cache.back().second;
}

void BM_PitchEstimate(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    PitchOptions options;
    options.direct = state.range(1) != 0;
    options.threads = static_cast<int>(state.range(2));
    const std::vector<float>& x = voice(rate);
    for (auto _ : state) {
        auto frames = estimatePitch(x.data(), x.size(), rate, options);
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetLabel(std::string(options.direct ? "direct sums" : "FFT") + (options.threads == 1 ? ", one thread" : ", the cores it may use (at most 8)"));
    // Seconds of audio analysed per second.
    state.counters["x_realtime"] = benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_PitchEstimate)
    ->ArgNames({"rate", "direct", "threads"})
    ->ArgsProduct({{44100, 48000, 96000}, {1, 0}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
