// The whole plug-in through its AEffect: processReplacing of a voiced stereo signal at 44.1 kHz
// in blocks of 64, 256 and 1024 frames, with the default program (CHROMATIC, full correction)
// and with a MAJOR scale. Reports the time per stereo frame (target: at most 15 ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CORVANE_E.h"
#include "tests/common/signals.h"

namespace {

intptr_t VST2_CALL host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::kHostVersion ? 2400 : 0;
}

// A voiced tone of 223 Hz with a 1 % vibrato.
std::vector<float> voiced(int frames) {
    testsig::VoicedTone tone;
    tone.hz = 223.0;
    tone.vibrato = 0.01;
    return testsig::voicedTone(tone, frames);
}

void BM_PluginProcessReplacing(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    auto plugin = std::make_unique<PitchCorrectorWithEditor>(&host);
    vst2::AEffect* e = plugin->getAeffect();
    e->dispatcher(e, vst2::kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, vst2::kEffSetBlockSize, 0, block, nullptr, 0.0f);
    if (state.range(1) != 0) e->setParameter(e, 5, 4.0f / 15.0f);  // Scale#1 MAJOR
    e->dispatcher(e, vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);

    const int length = 44100 * 4;
    const std::vector<float> signal = voiced(length);
    std::vector<float> signalR(signal);
    const size_t n = static_cast<size_t>(block);
    std::vector<float> outL(n), outR(n);
    float* out[2] = {outL.data(), outR.data()};
    int pos = 0;
    for (auto _ : state) {
        if (pos + block > length) pos = 0;
        float* in[2] = {const_cast<float*>(signal.data()) + pos, signalR.data() + pos};
        pos += block;
        e->processReplacing(e, in, out, block);
        benchmark::DoNotOptimize(outL.data());
    }
    // Seconds per stereo frame (shown with an SI prefix: "9n" is 9 ns).
    state.counters["per_frame"] = benchmark::Counter(
        double(block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    e->dispatcher(e, vst2::kEffMainsChanged, 0, 0, nullptr, 0.0f);
    plugin.release();  // effClose deletes the plug-in
    e->dispatcher(e, vst2::kEffClose, 0, 0, nullptr, 0.0f);
}

// For comparison: the engine alone on the same signal, in place, in blocks of the same size.
void BM_EngineAlone(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    VoiceCorrector engine;
    engine.init(44100.0f);
    const int length = 44100 * 4;
    const std::vector<float> signal = voiced(length);
    std::vector<float> buffer(static_cast<size_t>(block));
    int pos = 0;
    for (auto _ : state) {
        if (pos + block > length) pos = 0;
        std::copy(signal.begin() + pos, signal.begin() + pos + block, buffer.begin());
        pos += block;
        engine.process(buffer.data(), block, buffer.data(), false);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["per_frame"] = benchmark::Counter(
        double(block), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_EngineAlone)->Arg(64)->Arg(256)->Arg(1024)->ArgName("block");
BENCHMARK(BM_PluginProcessReplacing)
    ->ArgsProduct({{64, 256, 1024}, {0, 1}})
    ->ArgNames({"block", "major"});

BENCHMARK_MAIN();
