// cantorix-soak: hours of varied audio through a plug-in binary, faster than real time, with
// its parameters, programs and MIDI changing all along, and the figures that tell whether it
// can run for ever: output finite, processing time per block steady (the worst block against
// the median), and no growth of memory.
//
//   cantorix-soak [--plugin PATH] [--hours H] [--wall SECONDS] [--rate HZ] [--block N] [--seed N]
//
// The audio is a random sequence of segments of 0.2 to 8 s: a voice-like tone (half of them),
// noise, silence, full-scale square waves and DC, at random levels. At each segment boundary some
// parameters change; now and then the program changes; MIDI (notes, the modulation wheel,
// program changes) arrives on random blocks. Every block has the same size, so that their
// processing times compare. Exit status 1 when the output was not finite or memory grew.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/host/plugin_host.h"
#include "tools/validate/rig.h"
#include "tools/validate/signals.h"

using namespace cantorix;
using validate::SignalGenerator;
using validate::SignalKind;

namespace {

struct Settings {
    std::string plugin;
    double hours = 1.0;
    double wallSeconds = 0;  // 0: no limit
    float rate = 44100.0f;
    int block = 256;
    uint64_t seed = 1;
};

[[noreturn]] void usage(const char* problem) {
    if (problem != nullptr) std::fprintf(stderr, "cantorix-soak: %s\n", problem);
    std::fputs("usage: cantorix-soak [--plugin PATH] [--hours H] [--wall SECONDS] [--rate HZ] "
               "[--block N] [--seed N]\n"
               "  --hours H        hours of audio to render (default 1)\n"
               "  --wall SECONDS   stop earlier after this much wall time\n", stderr);
    std::exit(problem != nullptr ? 2 : 0);
}

double number(const char* option, const char* text, double lo, double hi) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= lo && v <= hi)) {
        std::string m = std::string(option) + " takes a number from " + std::to_string(lo) +
                        " to " + std::to_string(hi);
        usage(m.c_str());
    }
    return v;
}

Settings parse(int argc, char** argv) {
    Settings s;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./x");
    s.plugin = dir.substr(0, dir.rfind('/')) + "/Cantorix.so";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") usage(nullptr);
        if (i + 1 >= argc) usage((a + " needs a value").c_str());
        const char* v = argv[++i];
        if (a == "--plugin") s.plugin = v;
        else if (a == "--hours") s.hours = number("--hours", v, 0.001, 1000);
        else if (a == "--wall") s.wallSeconds = number("--wall", v, 1, 1e6);
        else if (a == "--rate") s.rate = static_cast<float>(number("--rate", v, 8000, 384000));
        else if (a == "--block") s.block = static_cast<int>(number("--block", v, 1, 8192));
        else if (a == "--seed") s.seed = static_cast<uint64_t>(number("--seed", v, 0, 1e15));
        else usage(("unknown option " + a).c_str());
    }
    return s;
}

// Resident memory of this process in KiB.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const Settings s = parse(argc, argv);
    std::unique_ptr<host::PluginModule> module;
    std::unique_ptr<host::PluginInstance> p;
    try {
        module = host::PluginModule::load(s.plugin);
        p = host::PluginInstance::create(*module);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cantorix-soak: %s\n", e.what());
        return 1;
    }
    validate::startInstance(*p, s.rate, s.block);
    std::mt19937_64 rng(s.seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto chance = [&](double q) { return uniform(0, 1) < q; };

    const int64_t totalBlocks = static_cast<int64_t>(s.hours * 3600.0 * s.rate / s.block);
    // Every block's time, in storage touched now, so that filling it does not count as growth.
    std::vector<float> blockSeconds(static_cast<size_t>(totalBlocks), 0.0f);
    std::vector<float> in0(static_cast<size_t>(s.block)), in1(in0), out0(in0), out1(in0);
    float* ins[3] = {in0.data(), in1.data(), nullptr};
    float* outs[3] = {out0.data(), out1.data(), nullptr};
    validate::RawEventList midi;

    const int n = p->numParams();
    int64_t nonFinite = 0, segments = 0, paramChanges = 0, programChanges = 0, midiEvents = 0;
    float peak = 0;
    long rssWarm = -1, rssMax = 0;
    const int64_t warmBlock = static_cast<int64_t>(60.0 * s.rate / s.block);  // a minute of audio
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<SignalGenerator> gen;
    int64_t segmentLeft = 0;
    int64_t done = 0;
    const int64_t reportEvery = static_cast<int64_t>(600.0 * s.rate / s.block);  // 10 minutes

    std::printf("soak: %s, %.2f h of audio at %.0f Hz in blocks of %d, seed %llu\n", s.plugin.c_str(),
                s.hours, s.rate, s.block, static_cast<unsigned long long>(s.seed));
    std::fflush(stdout);
    for (; done < totalBlocks; ++done) {
        if (segmentLeft <= 0) {
            const double pick = uniform(0, 1);
            const SignalKind kind = pick < 0.5 ? SignalKind::Voice : pick < 0.65 ? SignalKind::Noise
                                  : pick < 0.8 ? SignalKind::Silence : pick < 0.92 ? SignalKind::Square
                                  : SignalKind::Dc;
            const float level = kind == SignalKind::Square ? 1.0f : static_cast<float>(uniform(0.01, 1.0));
            gen = std::make_unique<SignalGenerator>(kind, s.rate, rng(), level);
            segmentLeft = static_cast<int64_t>(uniform(0.2, 8.0) * s.rate / s.block) + 1;
            ++segments;
            for (int k = static_cast<int>(uniform(0, 6)); k > 0 && n > 0; --k, ++paramChanges) {
                p->setParameter(static_cast<int32_t>(uniform(0, n)), static_cast<float>(uniform(0, 1)));
            }
            if (p->numPrograms() > 1 && chance(0.05)) {
                p->setProgram(static_cast<int32_t>(uniform(0, p->numPrograms())));
                ++programChanges;
            }
        }
        --segmentLeft;
        midi.clear();
        if (chance(0.02)) {
            const int32_t at = static_cast<int32_t>(uniform(0, s.block));
            const double what = uniform(0, 1);
            if (what < 0.7) midi.addMidi(at, 0x90, static_cast<uint8_t>(uniform(40, 80)), 100);
            else if (what < 0.9) midi.addMidi(at, 0xB0, 1, static_cast<uint8_t>(uniform(0, 128)));
            else midi.addMidi(at, 0xC0, static_cast<uint8_t>(uniform(0, 2)), 0);
            midiEvents += static_cast<int64_t>(midi.size());
        }
        float* chans[2] = {in0.data(), in1.data()};
        gen->fill(chans, 2, s.block);

        const auto t0 = std::chrono::steady_clock::now();
        p->processEvents(midi.list());
        p->process(ins, outs, s.block);
        const auto t1 = std::chrono::steady_clock::now();
        blockSeconds[static_cast<size_t>(done)] = std::chrono::duration<float>(t1 - t0).count();

        for (int i = 0; i < s.block; ++i) {
            const float a = out0[static_cast<size_t>(i)], b = out1[static_cast<size_t>(i)];
            if (!std::isfinite(a) || !std::isfinite(b)) {
                ++nonFinite;
                continue;
            }
            peak = std::max(peak, std::max(std::fabs(a), std::fabs(b)));
        }
        if (done == warmBlock) rssWarm = residentKiB();
        if (done % 4096 == 0) rssMax = std::max(rssMax, residentKiB());
        if (done > 0 && done % reportEvery == 0) {
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            std::printf("  %6.1f min of audio in %6.1f s, resident %ld KiB\n",
                        done * s.block / s.rate / 60.0, wall, residentKiB());
            std::fflush(stdout);
            if (s.wallSeconds > 0 && wall >= s.wallSeconds) {
                ++done;
                break;
            }
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const long rssEnd = residentKiB();
    rssMax = std::max(rssMax, rssEnd);
    if (rssWarm < 0) rssWarm = rssEnd;

    blockSeconds.resize(static_cast<size_t>(done));
    std::vector<float> sorted(blockSeconds);
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted.empty() ? 0.0 : static_cast<double>(sorted[static_cast<size_t>(q * (sorted.size() - 1))]); };
    const double median = at(0.5), p999 = at(0.999), worst = sorted.empty() ? 0 : sorted.back();
    int64_t slow = 0;
    for (float t : blockSeconds) slow += t > 10 * median;
    const double audioSeconds = static_cast<double>(blockSeconds.size()) * s.block / s.rate;
    const double budget = s.block / s.rate;

    std::printf("audio      %.1f s (%.2f h) in %.1f s of wall time: %.0f x real time\n", audioSeconds,
                audioSeconds / 3600, wall, audioSeconds / wall);
    std::printf("changes    %lld segments, %lld parameter changes, %lld program changes, %lld MIDI events\n",
                static_cast<long long>(segments), static_cast<long long>(paramChanges),
                static_cast<long long>(programChanges), static_cast<long long>(midiEvents));
    std::printf("output     %lld non-finite samples, peak %.3f\n", static_cast<long long>(nonFinite), peak);
    std::printf("per block  median %.2f us, 99.9%% %.2f us, worst %.2f us (%.1f x the median, %.2f%% "
                "of the block's real-time budget); %lld blocks over 10 x the median\n",
                median * 1e6, p999 * 1e6, worst * 1e6, median > 0 ? worst / median : 0,
                100 * worst / budget, static_cast<long long>(slow));
    std::printf("memory     resident %ld KiB after a minute of audio, %ld KiB at the end, %ld KiB at most\n",
                rssWarm, rssEnd, rssMax);
    const bool grew = rssMax - rssWarm > 1024;
    const bool ok = nonFinite == 0 && !grew;
    std::printf("%s\n", ok ? "soak passed" : (nonFinite > 0 ? "soak FAILED: non-finite output"
                                                            : "soak FAILED: memory grew by more than 1 MiB"));
    return ok ? 0 : 1;
}
