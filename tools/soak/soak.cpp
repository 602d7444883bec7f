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
// processing times compare: each block's time is taken as this thread's CPU time (what the
// plug-in costs) and as wall time (what a host sees, preemption included); the slowest blocks
// are listed with what happened in them. Exit status 1 when the output was not finite or memory
// grew.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "tools/cli/args.h"
#include "tools/host/default_plugin.h"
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
    std::fputs(
        "usage: cantorix-soak [--plugin PATH] [--hours H] [--wall SECONDS] [--rate HZ] "
        "[--block N] [--seed N]\n"
        "  --hours H        hours of audio to render (default 1)\n"
        "  --wall SECONDS   stop earlier after this much wall time\n",
        stderr);
    std::exit(problem != nullptr ? 2 : 0);
}

Settings parse(int argc, char** argv) {
    Settings s;
    try {
        const tools::CliArgs args(std::vector<std::string>(argv + 1, argv + argc),
                                  {"--plugin", "--hours", "--wall", "--rate", "--block", "--seed"},
                                  {"--help", "-h"});
        if (args.has("--help") || args.has("-h")) usage(nullptr);
        if (!args.positional().empty()) throw tools::UsageError("unknown option " + args.positional()[0]);
        s.plugin = args.value("--plugin", cantorix::host::defaultPluginPath());
        s.hours = args.real("--hours", s.hours, 0.001, 1000);
        s.wallSeconds = args.real("--wall", s.wallSeconds, 1, 1e6);
        s.rate = static_cast<float>(args.real("--rate", s.rate, 8000, 384000));
        s.block = static_cast<int>(args.integer("--block", s.block, 1, 8192));
        s.seed = static_cast<uint64_t>(args.integer("--seed", static_cast<long long>(s.seed), 0,
                                                    1000000000000000LL));
    } catch (const tools::UsageError& e) {
        usage(e.what());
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

// This thread's CPU time in seconds.
double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What happened in a block, for the list of the slowest.
enum BlockEvent : uint8_t {
    kSegmentStart = 1,
    kParameterChange = 2,
    kProgramChange = 4,
    kMidi = 8,
};

std::string describe(uint8_t events) {
    std::string s;
    if (events & kSegmentStart) s += " new signal";
    if (events & kParameterChange) s += " parameters";
    if (events & kProgramChange) s += " program change";
    if (events & kMidi) s += " MIDI";
    return s.empty() ? " nothing else" : s;
}

// Every block's times and what happened in it, kept in chunks that are allocated (and
// touched) as the run reaches them, so that memory follows what runs rather than what was
// asked for; their own bytes are known, so that the growth check leaves them out.
class BlockLog {
public:
    struct Block {
        float wall = 0, cpu = 0;
        uint8_t events = 0, kind = 0;
    };
    static constexpr size_t kChunk = size_t{1} << 16;

    // Throws std::bad_alloc when the next chunk cannot be had.
    Block& at(size_t i) {
        while (i >= chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Block[]>(kChunk));
        return chunks_[i / kChunk][i % kChunk];
    }
    const Block& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    size_t bytes() const { return chunks_.size() * kChunk * sizeof(Block); }

private:
    std::vector<std::unique_ptr<Block[]>> chunks_;
};

// Bytes of memory the machine has.
double physicalBytes() {
    return static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

struct Spread {
    double median = 0, p999 = 0, worst = 0;
    int64_t slow = 0;  // blocks over 10 x the median
    size_t worstAt = 0;
};

Spread spreadOf(const std::vector<float>& v) {
    Spread r;
    if (v.empty()) return r;
    std::vector<float> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    r.median = sorted[sorted.size() / 2];
    r.p999 = sorted[static_cast<size_t>(0.999 * static_cast<double>(sorted.size() - 1))];
    r.worst = sorted.back();
    r.worstAt = static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin());
    for (float t : v) r.slow += t > 10 * r.median;
    return r;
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

    const double blocksAsked = s.hours * 3600.0 * s.rate / s.block;
    // The figures of a run that goes to its end are kept twice at the end (sorted copies): a
    // run that cannot have that much memory is refused before it starts; one limited by --wall
    // takes what it reaches.
    const double figureBytes = blocksAsked * static_cast<double>(sizeof(BlockLog::Block) + 2 * sizeof(float));
    if (s.wallSeconds <= 0 && figureBytes > 0.5 * physicalBytes()) {
        std::fprintf(stderr,
                     "cantorix-soak: %.0f blocks (--hours %g at %.0f Hz in blocks of %d) need %.1f GiB for "
                     "their figures, more than half of this machine's %.1f GiB; shorten --hours, raise --block, "
                     "or give --wall\n",
                     blocksAsked, s.hours, static_cast<double>(s.rate), s.block,
                     figureBytes / 1073741824.0, physicalBytes() / 1073741824.0);
        return 2;
    }
    const int64_t totalBlocks = static_cast<int64_t>(blocksAsked);
    BlockLog log;
    size_t logBytesWarm = 0;
    bool outOfMemory = false;
    std::vector<float> in0(static_cast<size_t>(s.block)), in1(in0), out0(in0), out1(in0);
    float* ins[3] = {in0.data(), in1.data(), nullptr};
    float* outs[3] = {out0.data(), out1.data(), nullptr};
    validate::RawEventList midi;

    const int n = p->numParams();
    int64_t nonFinite = 0, segments = 0, paramChanges = 0, programChanges = 0, midiEvents = 0;
    float peak = 0;
    long rssWarm = -1, rssMax = 0;
    // The figures' own chunks since the warm-up, which are not growth.
    auto logGrowthKiB = [&] { return rssWarm < 0 ? 0L : static_cast<long>((log.bytes() - logBytesWarm) / 1024); };
    const int64_t warmBlock = static_cast<int64_t>(60.0 * s.rate / s.block);  // a minute of audio
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<SignalGenerator> gen;
    int64_t segmentLeft = 0;
    int64_t done = 0;
    const int64_t reportEvery = static_cast<int64_t>(600.0 * s.rate / s.block);  // 10 minutes

    // The clock's own cost, taken off every CPU time (reading the thread's CPU clock is a
    // system call).
    double clockCost = 0;
    {
        std::vector<double> d;
        for (int i = 0; i < 2001; ++i) {
            const double a = threadSeconds();
            d.push_back(threadSeconds() - a);
        }
        std::nth_element(d.begin(), d.begin() + 1000, d.end());
        clockCost = d[1000];
    }
    std::printf("soak: %s, %.2f h of audio at %.0f Hz in blocks of %d, seed %llu\n", s.plugin.c_str(),
                s.hours, s.rate, s.block, static_cast<unsigned long long>(s.seed));
    std::fflush(stdout);
    for (; done < totalBlocks; ++done) {
        BlockLog::Block* record = nullptr;
        try {
            record = &log.at(static_cast<size_t>(done));
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            break;
        }
        uint8_t& events = record->events;
        if (segmentLeft <= 0) {
            events |= kSegmentStart;
            const double pick = uniform(0, 1);
            const SignalKind kind = pick < 0.5 ? SignalKind::Voice : pick < 0.65 ? SignalKind::Noise
                                                                 : pick < 0.8    ? SignalKind::Silence
                                                                 : pick < 0.92   ? SignalKind::Square
                                                                                 : SignalKind::Dc;
            const float level = kind == SignalKind::Square ? 1.0f : static_cast<float>(uniform(0.01, 1.0));
            gen = std::make_unique<SignalGenerator>(kind, s.rate, rng(), level);
            segmentLeft = static_cast<int64_t>(uniform(0.2, 8.0) * s.rate / s.block) + 1;
            ++segments;
            for (int k = static_cast<int>(uniform(0, 6)); k > 0 && n > 0; --k, ++paramChanges) {
                events |= kParameterChange;
                p->setParameter(static_cast<int32_t>(uniform(0, n)), static_cast<float>(uniform(0, 1)));
            }
            if (p->numPrograms() > 1 && chance(0.05)) {
                p->setProgram(static_cast<int32_t>(uniform(0, p->numPrograms())));
                ++programChanges;
                events |= kProgramChange;
            }
        }
        --segmentLeft;
        record->kind = static_cast<uint8_t>(gen->kind());
        midi.clear();
        if (chance(0.02)) {
            const int32_t at = static_cast<int32_t>(uniform(0, s.block));
            const double what = uniform(0, 1);
            if (what < 0.7) midi.addMidi(at, 0x90, static_cast<uint8_t>(uniform(40, 80)), 100);
            else if (what < 0.9) midi.addMidi(at, 0xB0, 1, static_cast<uint8_t>(uniform(0, 128)));
            else midi.addMidi(at, 0xC0, static_cast<uint8_t>(uniform(0, 2)), 0);
            midiEvents += static_cast<int64_t>(midi.size());
            events |= kMidi;
        }
        float* chans[2] = {in0.data(), in1.data()};
        gen->fill(chans, 2, s.block);

        const double c0 = threadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        p->processEvents(midi.list());
        p->process(ins, outs, s.block);
        const auto t1 = std::chrono::steady_clock::now();
        record->cpu = static_cast<float>(std::max(0.0, threadSeconds() - c0 - clockCost));
        record->wall = std::chrono::duration<float>(t1 - t0).count();

        for (int i = 0; i < s.block; ++i) {
            const float a = out0[static_cast<size_t>(i)], b = out1[static_cast<size_t>(i)];
            if (!std::isfinite(a) || !std::isfinite(b)) {
                ++nonFinite;
                continue;
            }
            peak = std::max(peak, std::max(std::fabs(a), std::fabs(b)));
        }
        if (done == warmBlock) {
            rssWarm = residentKiB();
            logBytesWarm = log.bytes();
        }
        if (done % 4096 == 0) rssMax = std::max(rssMax, residentKiB() - logGrowthKiB());
        if (done > 0 && done % reportEvery == 0) {
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            std::printf("  %6.1f min of audio in %6.1f s, resident %ld KiB\n",
                        done * s.block / s.rate / 60.0, wall, residentKiB());
            std::fflush(stdout);
        }
        if (s.wallSeconds > 0 && done % 4096 == 4095 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() >= s.wallSeconds) {
            ++done;
            break;
        }
    }
    if (outOfMemory) {
        std::fprintf(stderr, "cantorix-soak: no memory for the figures of more than %lld blocks; the run stops there\n",
                     static_cast<long long>(done));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const long rssEnd = residentKiB() - logGrowthKiB();
    rssMax = std::max(rssMax, rssEnd);
    if (rssWarm < 0) rssWarm = rssEnd;

    std::vector<float> blockSeconds(static_cast<size_t>(done)), blockCpu(static_cast<size_t>(done));
    std::vector<uint8_t> blockEvents(static_cast<size_t>(done)), blockKind(static_cast<size_t>(done));
    for (size_t i = 0; i < static_cast<size_t>(done); ++i) {
        blockSeconds[i] = log[i].wall;
        blockCpu[i] = log[i].cpu;
        blockEvents[i] = log[i].events;
        blockKind[i] = log[i].kind;
    }
    const Spread cpu = spreadOf(blockCpu), wallSpread = spreadOf(blockSeconds);
    const double audioSeconds = static_cast<double>(blockCpu.size()) * s.block / s.rate;
    const double budget = s.block / s.rate;

    std::printf("audio      %.1f s (%.2f h) in %.1f s of wall time: %.0f x real time\n", audioSeconds,
                audioSeconds / 3600, wall, audioSeconds / wall);
    std::printf("changes    %lld segments, %lld parameter changes, %lld program changes, %lld MIDI events\n",
                static_cast<long long>(segments), static_cast<long long>(paramChanges),
                static_cast<long long>(programChanges), static_cast<long long>(midiEvents));
    std::printf("output     %lld non-finite samples, peak %.3f\n", static_cast<long long>(nonFinite), peak);
    auto line = [&](const char* what, const Spread& t) {
        std::printf(
            "%s median %.2f us, 99.9%% %.2f us, worst %.2f us = %.1f x the median "
            "(%.2f%% of the block's real-time budget; at %.1f s, with%s); %lld blocks over "
            "10 x the median\n",
            what, t.median * 1e6, t.p999 * 1e6, t.worst * 1e6,
            t.median > 0 ? t.worst / t.median : 0, 100 * t.worst / budget,
            static_cast<double>(t.worstAt) * s.block / s.rate,
            describe(blockEvents.empty() ? 0 : blockEvents[t.worstAt]).c_str(),
            static_cast<long long>(t.slow));
    };
    line("cpu/block ", cpu);
    line("wall/block", wallSpread);
    // The same by signal: the engine's work follows its input (a voice is tracked, silence is
    // not), so steadiness is judged within each kind.
    for (int k = 0; k < validate::kSignalKinds; ++k) {
        std::vector<float> own;
        for (size_t i = 0; i < blockCpu.size(); ++i) {
            if (blockKind[i] == k) own.push_back(blockCpu[i]);
        }
        if (own.empty()) continue;
        const Spread t = spreadOf(own);
        std::printf(
            "  %-8s cpu median %.2f us, 99.9%% %.2f us, worst %.2f us = %.1f x its median; "
            "%zu blocks\n",
            validate::signalName(static_cast<SignalKind>(k)), t.median * 1e6,
            t.p999 * 1e6, t.worst * 1e6, t.median > 0 ? t.worst / t.median : 0, own.size());
    }
    // What the slowest blocks by CPU time had in them, against how often each kind occurs.
    {
        std::vector<size_t> order(blockCpu.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const size_t top = std::min<size_t>(order.size(), 100);
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(top), order.end(),
                          [&](size_t a, size_t b) { return blockCpu[a] > blockCpu[b]; });
        int64_t inTop[4] = {0, 0, 0, 0}, inAll[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < blockEvents.size(); ++i) {
            for (int k = 0; k < 4; ++k) inAll[k] += (blockEvents[i] >> k) & 1;
        }
        for (size_t i = 0; i < top; ++i) {
            for (int k = 0; k < 4; ++k) inTop[k] += (blockEvents[order[i]] >> k) & 1;
        }
        std::printf(
            "slowest %zu blocks by cpu: %lld with a new signal, %lld with parameter changes, "
            "%lld with a program change, %lld with MIDI (of all blocks: %.3f%%, %.3f%%, "
            "%.4f%%, %.3f%%)\n",
            top, static_cast<long long>(inTop[0]),
            static_cast<long long>(inTop[1]), static_cast<long long>(inTop[2]),
            static_cast<long long>(inTop[3]),
            100.0 * inAll[0] / std::max<size_t>(1, blockEvents.size()),
            100.0 * inAll[1] / std::max<size_t>(1, blockEvents.size()),
            100.0 * inAll[2] / std::max<size_t>(1, blockEvents.size()),
            100.0 * inAll[3] / std::max<size_t>(1, blockEvents.size()));
    }
    std::printf(
        "memory     resident %ld KiB after a minute of audio, %ld KiB at the end, %ld KiB at most "
        "(the per-block figures gathered since left out)\n",
        rssWarm, rssEnd, rssMax);
    const bool grew = rssMax - rssWarm > 1024;
    const bool ok = nonFinite == 0 && !grew && !outOfMemory;
    std::printf("%s\n", ok ? "soak passed" : outOfMemory ? "soak FAILED: out of memory for its figures"
                                                         : (nonFinite > 0 ? "soak FAILED: non-finite output" : "soak FAILED: memory grew by more than 1 MiB"));
    return ok ? 0 : 1;
}
