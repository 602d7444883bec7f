// The validator's audio tests: processing at every rate and block size, announced and not,
// replacing, accumulating and in place, with finite output and the host's floating-point mode
// left as it was; and denormal numbers after a loud passage followed by a long silence.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define CANTORIX_HAVE_MXCSR 1
#endif

#include "tools/validate/rig.h"
#include "tools/validate/validator.h"

namespace cantorix::validate {

namespace {

const float kRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
const int kBlocks[] = {1, 31, 64, 256, 1024, 4096};
const SignalKind kKinds[] = {SignalKind::Voice, SignalKind::Noise, SignalKind::Square,
                             SignalKind::Dc, SignalKind::Silence};

unsigned floatMode() {
#ifdef CANTORIX_HAVE_MXCSR
    return _mm_getcsr() & ~0x3Fu;  // without the sticky exception flags
#else
    return 0;
#endif
}

std::string where(float rate, int block, const char* what) {
    return std::to_string(static_cast<int>(rate)) + " Hz, blocks of " + std::to_string(block) +
           ", " + what;
}

// Renders `frames` in blocks of `block` through a fresh instance in `mode`; returns the first
// output channel, or an empty vector when the plug-in lacks the call.
std::vector<float> render(Context& cx, float rate, int block, CallMode mode, SignalKind kind,
                          int frames, uint64_t seed) {
    auto p = cx.create();
    startInstance(*p, rate, block);
    AudioRig rig(*p, block);
    SignalGenerator gen(kind, rate, seed);
    std::vector<float> out;
    for (int done = 0; done < frames; done += block) {
        rig.fill(gen, block);
        if (!rig.process(block, mode, 0.25f)) return {};
        rig.appendOutput(out, block);
    }
    return out;
}

void compareRenders(Context& cx, const std::vector<float>& a, const std::vector<float>& b,
                    const std::string& what) {
    if (a.empty() || b.empty()) return;
    double worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const double d = std::fabs(static_cast<double>(a[i]) - b[i]);
        if (!(d <= worst)) {
            worst = std::isnan(d) ? INFINITY : d;
            at = i;
        }
    }
    // Adding to and removing the 0.25 bias costs a few units in the last place of 0.25.
    if (worst > 1e-6) cx.fail("%s differs from replacing by %g at frame %zu", what.c_str(), worst, at);
}

}  // namespace

// ---- processing -----------------------------------------------------------------------------------

void testProcessing(Context& cx) {
    const double seconds = cx.strictness() >= 10 ? 0.5 : 0.05 + 0.04 * cx.strictness();
    const bool unannouncedLarger = cx.strictness() >= 7;
    int combos = 0;
    int64_t blocks = 0;
    float peak = 0;
    int kindIndex = 0;
    for (float rate : kRates) {
        auto p = cx.create();
        for (int block : kBlocks) {
            const SignalKind kind = kKinds[kindIndex++ % 5];
            const int frames = std::max(block, static_cast<int>(seconds * rate));
            ++combos;

            // Announced: every block has the announced size.
            startInstance(*p, rate, block);
            AudioRig rig(*p, std::max(block, 2 * block));
            SignalGenerator gen(kind, rate, cx.rng()());
            for (int done = 0; done < frames; done += block, ++blocks) {
                rig.fill(gen, block);
                const unsigned modeBefore = floatMode();
                p->process(rig.in(), rig.out(), block);
                if (floatMode() != modeBefore && cx.strictness() >= 7) {
                    cx.fail(
                        "%s: processing changed the host thread's floating-point mode "
                        "(MXCSR 0x%x -> 0x%x)",
                        where(rate, block, "announced").c_str(),
                        modeBefore, floatMode());
                    break;
                }
                const OutputScan s = rig.scan(block);
                peak = std::max(peak, s.peak);
                if (!requireFinite(cx, s, where(rate, block, signalName(kind)))) break;
                if (cx.strictness() >= 8 && s.peak > 64.0f) {
                    cx.fail("%s: output peak %g (above +36 dB)", where(rate, block, signalName(kind)).c_str(), s.peak);
                    break;
                }
            }

            // Unannounced: blocks of any size up to the announced one (twice it, strictly),
            // through the accumulating call where the plug-in has one.
            const int largest = unannouncedLarger ? 2 * block : block;
            const CallMode mode = p->effect()->process != nullptr ? CallMode::Accumulating
                                                                  : CallMode::Replacing;
            for (int done = 0; done < frames; ++blocks) {
                const int n = cx.uniformInt(1, largest);
                rig.fill(gen, n);
                rig.process(n, mode, 0.25f);
                if (!requireFinite(cx, rig.scan(n), where(rate, block, mode == CallMode::Accumulating ? "unannounced sizes, accumulating" : "unannounced sizes"))) {
                    break;
                }
                done += n;
            }
            // A block of no frames writes nothing and breaks nothing.
            p->process(rig.in(), rig.out(), 0);
        }
    }

    // Rates at the ends of what hosts use, and (strictly) rates no host should send: the
    // plug-in keeps working at a sound rate after them.
    if (cx.strictness() >= 8) {
        const float edge[] = {8000.0f, 22050.0f, 32000.0f, 176400.0f, 384000.0f};
        const float wrong[] = {0.0f, -44100.0f, NAN, INFINITY, 1.0f, 1e9f};
        for (float rate : edge) {
            auto p = cx.create();
            startInstance(*p, rate, 512);
            AudioRig rig(*p, 512);
            SignalGenerator gen(SignalKind::Voice, rate, cx.rng()());
            for (int b = 0; b < 40; ++b) {
                rig.fill(gen, 512);
                p->process(rig.in(), rig.out(), 512);
                if (!requireFinite(cx, rig.scan(512), where(rate, 512, "voice"))) break;
            }
        }
        if (cx.strictness() >= 10) {
            for (float rate : wrong) {
                auto p = cx.create();
                startInstance(*p, 44100.0f, 512);
                p->suspend();
                p->dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, rate);
                p->resume();
                AudioRig rig(*p, 512);
                SignalGenerator gen(SignalKind::Voice, 44100.0, cx.rng()());
                for (int b = 0; b < 20; ++b) {
                    rig.fill(gen, 512);
                    p->process(rig.in(), rig.out(), 512);
                    if (!requireFinite(cx, rig.scan(512), "after a sample rate of " + std::to_string(rate))) break;
                }
            }
        }
    }

    // The same signal through fresh instances, replacing, accumulating and in place, gives the
    // same output.
    const int compareBlocks[] = {1, 64, 1024};
    for (float rate : {44100.0f, 96000.0f}) {
        for (int block : compareBlocks) {
            if (cx.strictness() < 10 && block == 1) continue;
            const int frames = static_cast<int>(0.25 * rate);
            const uint64_t seed = cx.rng()();
            const SignalKind kind = block == 64 ? SignalKind::Noise : SignalKind::Voice;
            const std::vector<float> rep = render(cx, rate, block, CallMode::Replacing, kind, frames, seed);
            const std::vector<float> acc = render(cx, rate, block, CallMode::Accumulating, kind, frames, seed);
            const std::vector<float> inp = render(cx, rate, block, CallMode::InPlace, kind, frames, seed);
            if (acc.empty() && rate == 44100.0f && block == 64) cx.note("no accumulating process call");
            if (cx.strictness() >= 4) compareRenders(cx, rep, acc, where(rate, block, "accumulating"));
            if (cx.strictness() >= 6) compareRenders(cx, rep, inp, where(rate, block, "in place"));
        }
    }
    cx.note("%d rate and block-size combinations, %lld blocks, output peak %.3f", combos,
            static_cast<long long>(blocks), peak);
}

// ---- denormals ------------------------------------------------------------------------------------

void testDenormals(Context& cx) {
    const double silenceSeconds = cx.strictness() >= 10 ? 20.0 : 2.0 + 1.5 * cx.strictness();
    std::vector<float> rates = {44100.0f, 96000.0f};
    if (cx.strictness() >= 10) rates = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
    const int block = 256;
    for (float rate : rates) {
        auto p = cx.create();
        startInstance(*p, rate, block);
        AudioRig rig(*p, block);
        // A loud passage: a voice, full-scale square waves and noise, a second each.
        for (SignalKind kind : {SignalKind::Voice, SignalKind::Square, SignalKind::Noise}) {
            SignalGenerator gen(kind, rate, cx.rng()(), 1.0f);
            for (int done = 0; done < static_cast<int>(rate); done += block) {
                rig.fill(gen, block);
                p->process(rig.in(), rig.out(), block);
            }
        }
        // The long silence: every sample after its first half second (all of it, strictly).
        SignalGenerator silence(SignalKind::Silence, rate, 0);
        const int64_t total = static_cast<int64_t>(silenceSeconds * rate);
        const int64_t from = cx.strictness() >= 8 ? 0 : static_cast<int64_t>(0.5 * rate);
        int64_t subnormal = 0, firstAt = -1;
        for (int64_t done = 0; done < total; done += block) {
            rig.fill(silence, block);
            p->process(rig.in(), rig.out(), block);
            const OutputScan s = rig.scan(block);
            if (!requireFinite(cx, s, where(rate, block, "silence"))) break;
            if (done >= from && s.subnormal > 0) {
                if (firstAt < 0) firstAt = done;
                subnormal += s.subnormal;
            }
        }
        if (subnormal > 0) {
            cx.fail(
                "%d Hz: %lld denormal output samples in %.1f s of silence after a loud passage "
                "(first in the block at %.3f s)",
                static_cast<int>(rate),
                static_cast<long long>(subnormal), silenceSeconds, firstAt / rate);
        }
    }
    cx.note("%.1f s of silence after 3 s of loud signal, at %zu rates", silenceSeconds, rates.size());
}

}  // namespace cantorix::validate
