// Whole-process throughput of the cantorix host: a 60-second mono 44.1 kHz voice file (16-bit
// WAV, made once) rendered end to end by starting `cantorix render` (file reading and writing,
// loading the plug-in, every block), timed on the wall clock; each run writes a new file. The counter x_realtime is how
// many times faster than real time the whole run is.
//   Cantorix      the built Cantorix.so
//   ThirdParty    DISTRHO's 3 Band EQ from Debian
//   HostOnly      the tests' pass-through fixture: the host's own cost
#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/media/audio_file.h"
#include "tools/analysis/voice_synth.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;

const std::string& inputFile() {
    static const std::string path = [] {
        const std::string dir = std::filesystem::temp_directory_path() / ("cantorix-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The demo phrase, sung again and again for a minute.
        const std::vector<float> phrase = cantorix::tools::synthesizeVoice(cantorix::tools::demoPhrase(9, ((0x5AD << 9) | (0x5AD >> 3)) & 0xFFF), kRate);
        std::vector<float> voice(static_cast<size_t>(kSeconds * kRate));
        for (size_t i = 0; i < voice.size(); ++i) voice[i] = phrase[i % phrase.size()];
        cantorix::tools::writeAudioFile(dir + "/voice60.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate}, {voice});
        static const std::string folder = dir;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return dir + "/voice60.wav";
    }();
    return path;
}

int runHost(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void renderWith(benchmark::State& state, const std::string& plugin) {
    if (!std::filesystem::exists(plugin)) {
        state.SkipWithError((plugin + " is not there").c_str());
        return;
    }
    const std::string in = inputFile();
    const std::string out = std::filesystem::path(in).parent_path() / "out.wav";
    for (auto _ : state) {
        // Each run writes a new file, as a user rendering a take does (renaming over an old
        // file makes the file system flush the new one first).
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        if (runHost({CANTORIX_EXE, "render", in, out, "--plugin", plugin, "--quiet"}) != 0) {
            state.SkipWithError("cantorix render failed");
            return;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

void Cantorix(benchmark::State& state) { renderWith(state, CANTORIX_SO); }
void ThirdParty(benchmark::State& state) { renderWith(state, CANTORIX_THIRD_PARTY_VST2); }
void HostOnly(benchmark::State& state) { renderWith(state, FIXTURE_SO); }

}  // namespace

BENCHMARK(Cantorix)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ThirdParty)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HostOnly)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
