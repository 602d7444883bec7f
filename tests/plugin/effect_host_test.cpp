// The in-process VST 2 host that the other formats' adaptors drive, on Cantorix's own plug-in
// object: timed parameter changes and MIDI cut the block where a host would, bad buffers and
// queues have defined results, an unusable record is closed; and the parameter model that the
// formats describe Cantorix with: symbols, plain ranges, text in both directions.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "format_params.h"
#include "par_enum.h"
#include "plugin_factory.h"
#include "platform/vst2/effect_host.h"
#include "tests/common/signals.h"

using namespace vst2;

namespace {

// A voice-like tone of 203 Hz and its octave.
std::vector<float> voice(int frames) { return testsig::twoPartials(203.0, frames); }

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(int frames) : l(size_t(frames)), r(size_t(frames)) {}
    float* ch[2] = {nullptr, nullptr};
    float* const* ptrs() {
        ch[0] = l.data();
        ch[1] = r.data();
        return ch;
    }
};

void openCantorix(InProcessEffect& fx, int maxBlock = 512) {
    ASSERT_TRUE(fx.open(&createCantorixEffect, nullptr, 44100.0f, maxBlock));
    fx.setParameter(kParamScale1, kCorrectorParams[kParamScale1].toNormalized(0.0f));  // MIDI EFFECT
    fx.setActive(true);
}

// Runs `in` through fx in blocks of `block`; the caller's hook queues input for each block.
template <typename Hook>
std::vector<float> run(InProcessEffect& fx, const std::vector<float>& in, int block, Hook hook) {
    const int frames = int(in.size());
    std::vector<float> out;
    for (int start = 0; start < frames; start += block) {
        const int n = std::min(block, frames - start);
        Stereo o(n);
        const float* ins[2] = {in.data() + start, in.data() + start};
        hook(start, n);
        fx.process(ins, o.ptrs(), n);
        out.insert(out.end(), o.l.begin(), o.l.end());
    }
    return out;
}

TEST(InProcessEffect, TimedInputActsAtItsFrameAsABlockBoundaryThere) {
    const auto in = voice(44100);
    const float ratioOff = 0.0f;
    // A: 1024-frame blocks, the note-on at frame 3000 and Ratio at frame 20000 queued with frames.
    InProcessEffect a;
    openCantorix(a);
    auto outA = run(a, in, 1024, [&](int start, int n) {
        if (start <= 3000 && 3000 < start + n) a.queueMidi(3000 - start, 0x90, 62, 100);
        if (start <= 20000 && 20000 < start + n) a.queueParameter(20000 - start, kParamRatio, ratioOff);
    });
    // B: blocks cut at exactly those frames, the input sent at the start of the next block.
    InProcessEffect b;
    openCantorix(b);
    std::vector<float> outB;
    const int cuts[] = {0, 3000, 20000, 44100};
    for (int k = 0; k + 1 < 4; ++k) {
        std::vector<float> part(in.begin() + cuts[k], in.begin() + cuts[k + 1]);
        if (cuts[k] == 3000) b.queueMidi(0, 0x90, 62, 100);
        if (cuts[k] == 20000) b.setParameter(kParamRatio, ratioOff);
        auto o = run(b, part, 512, [](int, int) {});
        outB.insert(outB.end(), o.begin(), o.end());
    }
    ASSERT_EQ(outA.size(), outB.size());
    EXPECT_EQ(outA, outB);
    EXPECT_EQ(a.getParameter(kParamRatio), ratioOff);
}

TEST(InProcessEffect, LongBlocksAreCutAtTheLargestBlockWithTheSameSound) {
    const auto in = voice(20000);
    InProcessEffect small, large;
    openCantorix(small, 256);
    openCantorix(large, 8192);
    auto hook = [](InProcessEffect& fx) {
        return [&fx](int start, int) { if (start == 0) fx.queueMidi(5000, 0x90, 64, 90); };
    };
    EXPECT_EQ(run(small, in, 4096, hook(small)), run(large, in, 4096, hook(large)));
}

TEST(InProcessEffect, BadBuffersAndQueuesHaveDefinedResults) {
    InProcessEffect fx;
    openCantorix(fx, 64);
    // Null arrays and null channels: silence in, scratch out; nothing is written elsewhere.
    fx.process(nullptr, nullptr, 200);
    Stereo o(100);
    const float* ins[2] = {nullptr, nullptr};
    float* outs[2] = {o.l.data(), nullptr};
    fx.process(ins, outs, 100);
    for (float v : o.l) EXPECT_EQ(v, 0.0f);

    // 0 frames: parameter changes apply, MIDI is dropped; items past the block are kept.
    fx.queueParameter(50, kParamRatio, 0.25f);
    fx.queueMidi(3, 0x90, 60, 100);
    fx.process(nullptr, nullptr, 0);
    EXPECT_EQ(fx.getParameter(kParamRatio), 0.25f);
    fx.queueParameter(100000, kParamRatio, 0.5f);
    fx.queueParameter(-7, kParamSmoothing, 0.0f);
    fx.process(nullptr, nullptr, 16);
    EXPECT_EQ(fx.getParameter(kParamRatio), 0.5f);
    EXPECT_EQ(fx.getParameter(kParamSmoothing), 0.0f);

    // Out-of-range indices and non-finite values are ignored; values are clamped.
    fx.setParameter(kParamRatio, NAN);
    fx.setParameter(-1, 0.5f);
    fx.setParameter(35, 0.5f);
    EXPECT_EQ(fx.getParameter(kParamRatio), 0.5f);
    fx.setParameter(kParamRatio, 7.0f);
    EXPECT_EQ(fx.getParameter(kParamRatio), 1.0f);

    // A full queue refuses and counts; the next block starts empty.
    int accepted = 0;
    for (int i = 0; i < InProcessEffect::kMaxMidiEvents + 10; ++i) accepted += fx.queueMidi(0, 0xB0, 7, 1);
    EXPECT_EQ(accepted, InProcessEffect::kMaxMidiEvents);
    EXPECT_EQ(fx.droppedInput(), 10);
    fx.process(nullptr, nullptr, 32);
    EXPECT_TRUE(fx.queueMidi(0, 0x90, 60, 1));
}

// An entry that hands out a record with an impossible channel count, and records its close.
int gCloses = 0;
intptr_t VST2_CALL fakeDispatcher(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == kEffClose) ++gCloses;
    return 0;
}
void VST2_CALL fakeProcess(AEffect*, float**, float**, int32_t) {}
AEffect gBroken;
AEffect* VST2_CALL brokenEntry(HostCallback) {
    gBroken = AEffect{};
    gBroken.magic = kEffectMagic;
    gBroken.dispatcher = &fakeDispatcher;
    gBroken.processReplacing = &fakeProcess;
    gBroken.numInputs = -2;
    return &gBroken;
}
AEffect* VST2_CALL refusingEntry(HostCallback) { return nullptr; }

TEST(InProcessEffect, AnUnusableRecordIsClosedAndARefusalLeavesNothingOpen) {
    InProcessEffect fx;
    gCloses = 0;
    EXPECT_FALSE(fx.open(&brokenEntry, nullptr, 44100.0f, 256));
    EXPECT_EQ(gCloses, 1);
    EXPECT_FALSE(fx.isOpen());
    EXPECT_FALSE(fx.open(&refusingEntry, nullptr, 44100.0f, 256));
    EXPECT_FALSE(fx.open(nullptr, nullptr, 44100.0f, 256));
    fx.process(nullptr, nullptr, 64);  // harmless when closed
}

TEST(ParameterModel, SymbolsAreStableCIdentifiersAndRowsMatchTheTable) {
    const ParameterModel& m = cantorixParameters();
    ASSERT_EQ(m.count(), kNumCorrectorParams);
    std::set<std::string> seen;
    for (int i = 0; i < m.count(); ++i) {
        const ParameterInfo& p = m.info(i);
        const std::string s = p.symbol;
        SCOPED_TRACE(s);
        ASSERT_FALSE(s.empty());
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
        for (char c : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        EXPECT_TRUE(seen.insert(s).second);
        EXPECT_STREQ(p.name, kCorrectorParams[i].name);
        EXPECT_EQ(p.steps, int(p.maximum - p.minimum));  // every row has whole-number values
    }
    EXPECT_STREQ(m.info(kParamRatio).symbol, "ratio");
    EXPECT_STREQ(m.info(kParamScale1Notes + 1).symbol, "scale1_cs");
    EXPECT_STREQ(m.info(kParamScale2Notes + 11).symbol, "scale2_b");
    EXPECT_STREQ(m.info(kParamScaleHotkey).symbol, "toggle_hotkey");
    EXPECT_STREQ(m.info(kParamRatio).unit, "%");
    EXPECT_STREQ(m.info(kParamCalibration).unit, "Hz");
    EXPECT_TRUE(m.info(kParamInhibit).toggle);
    EXPECT_TRUE(m.info(kParamScale1Notes).toggle);
    EXPECT_FALSE(m.info(kParamSelectScale).toggle);
    EXPECT_STREQ(m.info(kParamScale1).choices[5], kScaleNames[5]);
}

TEST(ParameterModel, EveryPlainValueSurvivesTextAndNormalisedRoundTrips) {
    const ParameterModel& m = cantorixParameters();
    char text[64];
    for (int i = 0; i < m.count(); ++i) {
        const ParameterInfo& p = m.info(i);
        for (float plain = p.minimum; plain <= p.maximum; plain += 1.0f) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(plain));
            const float n = m.toNormalized(i, plain);
            EXPECT_EQ(m.toPlain(i, n), plain);
            ASSERT_TRUE(m.format(i, n, text, sizeof text));
            float back = -1.0f;
            ASSERT_TRUE(m.parse(i, text, back));
            EXPECT_EQ(m.toPlain(i, back), plain);
        }
    }
}

TEST(ParameterModel, TextsAHostMaySend) {
    const ParameterModel& m = cantorixParameters();
    struct Case {
        int index;
        const char* text;
        const char* shown;  // the display of the value parsed, or null when refused
    } cases[] = {
        {kParamRatio, "37", "37"},
        {kParamRatio, " 37 % ", "37"},
        {kParamRatio, "150", "100"},
        {kParamRatio, "-3", "0"},
        {kParamRatio, "abc", nullptr},
        {kParamRatio, "37 Hz", nullptr},
        {kParamRatio, "", nullptr},
        {kParamRatio, "nan", nullptr},
        {kParamCalibration, "442.5", "443"},
        {kParamCalibration, "440hz", "440"},
        {kParamKey, "c#", "C#"},
        {kParamKey, "B", "B"},
        {kParamKey, "H", nullptr},
        {kParamScale1, "harmonic minor", "HARMONIC MINOR"},
        {kParamScale1, "3", "CHROMATIC"},
        {kParamScale1, "16", nullptr},
        {kParamInhibit, "on", "on"},
        {kParamScaleHotkey, "num 1", "NUM 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(m.info(c.index).name) + " '" + c.text + "'");
        float n = -1.0f;
        ASSERT_EQ(m.parse(c.index, c.text, n), c.shown != nullptr);
        if (c.shown == nullptr) {
            EXPECT_EQ(n, -1.0f);
            continue;
        }
        char shown[64];
        m.format(c.index, n, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown);
    }
    float n = 0.0f;
    EXPECT_FALSE(m.parse(-1, "1", n));
    EXPECT_FALSE(m.parse(kParamRatio, nullptr, n));
}

}  // namespace
