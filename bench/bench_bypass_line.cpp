// The format core's bypass line on the stereo pieces the in-process host runs: what it costs per
// stereo frame when not bypassed (the input kept, the output untouched), while bypassed, and
// while it crossfades (a switch every 20 ms). Blocks of 64, 256 and 1024 frames at 44.1 kHz with
// Cantorix's delay of 300 frames; compare with bench_plugin's time per frame of the plug-in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/format/bypass_line.h"

namespace {

enum Mode { kProcessed,
            kBypassed,
            kSwitching };

void BM_BypassLine(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const auto mode = static_cast<Mode>(state.range(1));
    format::BypassLine line;
    line.setup(2, 2, 300, block, 44100.0);
    line.setBypassed(mode == kBypassed);
    line.reset();
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    for (int i = 0; i < block; ++i) l[size_t(i)] = r[size_t(i)] = float(std::sin(0.03 * i));
    float* channels[2] = {l.data(), r.data()};
    int frames = 0;
    for (auto _ : state) {
        line.beforePiece(channels, block);
        line.afterPiece(channels, block);
        frames += block;
        if (mode == kSwitching && frames >= 882) {
            frames = 0;
            line.setBypassed(!line.bypassed());
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_BypassLine)
    ->ArgsProduct({{64, 256, 1024}, {kProcessed, kBypassed, kSwitching}})
    ->ArgNames({"block", "mode"});

}  // namespace

BENCHMARK_MAIN();
