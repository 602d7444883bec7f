// Cantorix.so as a host sees it: entry points, identity, pins, capabilities, programs and their
// defaults, the processing modes, and bad input from a host (block sizes, long blocks, MIDI).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "plugin_host.h"
#include "tests/common/heard_notes_reference.h"

using namespace vst2;

namespace {

PluginLibrary& cantorix() { return PluginLibrary::load(CANTORIX_SO); }

TEST(EntryPoint, BothNamesCreateThePluginAndAHostAnsweringVersionZeroIsRefused) {
    for (const char* name : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(name);
        auto entry = reinterpret_cast<EntryProc>(cantorix().symbol(name));
        ASSERT_NE(entry, nullptr);

        harnessHost().clear();
        harnessHost().version = 0;
        EXPECT_EQ(entry(&RecordingHost::callback), nullptr);
        auto calls = harnessHost().calls();
        ASSERT_EQ(calls.size(), 1u);  // the version query and nothing else
        EXPECT_EQ(calls[0].opcode, kHostVersion);
        EXPECT_EQ(calls[0].effect, nullptr);

        harnessHost().version = 2400;
        AEffect* e = entry(&RecordingHost::callback);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->magic, kEffectMagic);
        e->dispatcher(e, kEffClose, 0, 0, nullptr, 0.0f);
    }
    EXPECT_EQ(cantorix().entry()(nullptr), nullptr);  // no callback, no plug-in
}

TEST(Identity, RecordNamesAndCapabilities) {
    PluginInstance p(cantorix());
    AEffect* e = p.effect();
    EXPECT_EQ(e->uniqueID, 0x71376d32);
    EXPECT_EQ(e->numPrograms, 8);
    EXPECT_EQ(e->numParams, 35);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_NE(e->flags & kEffectFlagCanMono, 0);
    EXPECT_NE(e->flags & kEffectFlagCanReplacing, 0);
    EXPECT_EQ(e->flags & (kEffectFlagIsSynth | kEffectFlagProgramChunks), 0);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(p.text(kEffGetEffectName), "Cantorix");
    EXPECT_EQ(p.text(kEffGetVendorString), "Velmora Professional");
    EXPECT_EQ(p.text(kEffGetProductString), "Cantorix Auto Pitch Corrector");
    EXPECT_EQ(p.dispatch(kEffGetVendorVersion), 1);
    EXPECT_EQ(p.dispatch(kEffGetPlugCategory), kPlugCategoryEffect);
    EXPECT_EQ(p.dispatch(kEffGetVstVersion), 2200);

    VstPinProperties pin{};
    ASSERT_EQ(p.dispatch(kEffGetInputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Cantorix 1 In");
    EXPECT_EQ(pin.flags, kPinIsActive | kPinIsStereo);
    ASSERT_EQ(p.dispatch(kEffGetOutputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Cantorix 1 Out");
    EXPECT_EQ(pin.flags, kPinIsActive | kPinIsStereo);
    EXPECT_EQ(p.dispatch(kEffGetInputProperties, 1, 0, &pin), 0);
    EXPECT_EQ(p.dispatch(kEffGetOutputProperties, 1, 0, &pin), 0);
}

TEST(Identity, CanDoAnswers) {
    PluginInstance p(cantorix());
    const struct {
        const char* text;
        int32_t answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"2in2out", 1},
        {"sendVstEvents", -1},
        {"sendVstMidiEvent", -1},
        {"1in1out", -1},
        {"1in2out", -1},
        {"2in1out", -1},
        {"receivevstevents", -1},
        {"bypass", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(p.canDo(c.text), c.answer) << '"' << c.text << '"';
}

// The VST 2 binary sends no events of its own: a voice through it calls nothing of the host (the
// other formats' plug-in object sends the notes it hears; this one must not).
TEST(Identity, ProcessingAVoiceCallsNothingOfTheHost) {
    PluginInstance p(cantorix());
    p.dispatch(kEffMainsChanged, 0, 1);
    harnessHost().clear();
    p.render(heardref::notePhrase().samples, 512);
    EXPECT_TRUE(harnessHost().calls().empty());
}

TEST(Identity, ResumeAsksTheHostForMidi) {
    PluginInstance p(cantorix());
    harnessHost().clear();
    p.dispatch(kEffMainsChanged, 0, 1);
    auto calls = harnessHost().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, kHostWantMidi);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[0].effect, p.effect());
}

// name, label, min, max, default (plain), display of the default
struct Row {
    const char* name;
    const char* label;
    float min, max, def;
    const char* display;
};
const Row kRows[35] = {
    {"Ratio", "%", 0, 100, 100, "100"},
    {"Calibration", "Hz", 415, 466, 440, "440"},
    {"Smoothing", "", 0, 100, 100, "100"},
    {"Inhibit", "", 0, 1, 0, "off"},
    {"Select scale", "", 0, 1, 0, "#1"},
    {"Scale#1", "", 0, 15, 3, "CHROMATIC"},
    {"Scale#2", "", 0, 15, 4, "MAJOR"},
    {"Key", "", 0, 11, 0, "C"},
    {"Midi channel", "", 1, 16, 1, "1"},
    {"scale1/C", "", 0, 1, 1, "on"},
    {"scale1/C#", "", 0, 1, 0, "off"},
    {"scale1/D", "", 0, 1, 1, "on"},
    {"scale1/D#", "", 0, 1, 0, "off"},
    {"scale1/E", "", 0, 1, 1, "on"},
    {"scale1/F", "", 0, 1, 1, "on"},
    {"scale1/F#", "", 0, 1, 0, "off"},
    {"scale1/G", "", 0, 1, 1, "on"},
    {"scale1/G#", "", 0, 1, 0, "off"},
    {"scale1/A", "", 0, 1, 1, "on"},
    {"scale1/A#", "", 0, 1, 0, "off"},
    {"scale1/B", "", 0, 1, 1, "on"},
    {"scale2/C", "", 0, 1, 1, "on"},
    {"scale2/C#", "", 0, 1, 0, "off"},
    {"scale2/D", "", 0, 1, 1, "on"},
    {"scale2/D#", "", 0, 1, 1, "on"},
    {"scale2/E", "", 0, 1, 0, "off"},
    {"scale2/F", "", 0, 1, 1, "on"},
    {"scale2/F#", "", 0, 1, 0, "off"},
    {"scale2/G", "", 0, 1, 1, "on"},
    {"scale2/G#", "", 0, 1, 1, "on"},
    {"scale2/A", "", 0, 1, 0, "off"},
    {"scale2/A#", "", 0, 1, 1, "on"},
    {"scale2/B", "", 0, 1, 0, "off"},
    {"Inh. hotkey", "", 0, 2, 0, "MOUSE"},
    {"Scale toggle hotkey", "", 0, 10, 0, "NONE"},
};

TEST(Programs, EightInitProgramsWithTheDefaults) {
    PluginInstance p(cantorix());
    for (int program = 0; program < 8; ++program) {
        SCOPED_TRACE(program);
        char name[256] = {};
        EXPECT_EQ(p.dispatch(kEffGetProgramNameIndexed, program, 0, name), 1);
        EXPECT_STREQ(name, "Init");
        p.dispatch(kEffSetProgram, 0, program);
        ASSERT_EQ(p.dispatch(kEffGetProgram), program);
        for (int i = 0; i < 35; ++i) {
            const Row& r = kRows[i];
            EXPECT_EQ(p.text(kEffGetParamName, i), r.name) << i;
            EXPECT_EQ(p.text(kEffGetParamLabel, i), r.label) << i;
            EXPECT_EQ(p.text(kEffGetParamDisplay, i), r.display) << i;
            EXPECT_FLOAT_EQ(p.get(i), (r.def - r.min) / (r.max - r.min)) << i;
        }
    }
    char name[256] = {};
    EXPECT_EQ(p.dispatch(kEffGetProgramNameIndexed, 8, 0, name), 0);
    EXPECT_EQ(p.dispatch(kEffGetProgramNameIndexed, -1, 0, name), 0);
}

TEST(Programs, ValuesAreKeptPerProgram) {
    PluginInstance p(cantorix());
    p.dispatch(kEffSetProgram, 0, 2);
    p.setPlain(7, 5, 0, 11);  // Key F
    p.dispatch(kEffSetProgram, 0, 3);
    EXPECT_EQ(p.text(kEffGetParamDisplay, 7), "C");
    p.dispatch(kEffSetProgram, 0, 2);
    EXPECT_EQ(p.text(kEffGetParamDisplay, 7), "F");
}

// ---- Processing -----------------------------------------------------------------------------------

TEST(Processing, ReplacingOverwritesAccumulatingAddsAndBothOutputsAreEqual) {
    const std::vector<float> tone = voicedTone(233.0f, 8192);
    const int n = 512;
    PluginInstance replacing(cantorix());
    PluginInstance accumulating(cantorix());
    std::vector<float> l(n), r(n), oL(n), oR(n), aL(n), aR(n);
    for (int pos = 0; pos + n <= int(tone.size()); pos += n) {
        for (int i = 0; i < n; ++i) {
            l[i] = tone[pos + i];
            r[i] = -0.5f * tone[pos + i];
            oL[i] = 7.0f;  // whatever the host's buffers held
            oR[i] = -7.0f;
            aL[i] = 0.25f;
            aR[i] = 0.25f;
        }
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {oL.data(), oR.data()};
        float* acc[2] = {aL.data(), aR.data()};
        replacing.process(in, out, n, true);
        accumulating.process(in, acc, n, false);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(oL[i], oR[i]) << pos + i;
            ASSERT_EQ(aL[i], aR[i]) << pos + i;
            ASSERT_EQ(aL[i], 0.25f + oL[i]) << pos + i;
        }
    }
    // The output is the corrected voice, not silence and not the sentinel.
    float peak = 0;
    for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(oL[i]));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 1.0f);
}

TEST(Processing, SilenceGivesSilence) {
    PluginInstance p(cantorix());
    const std::vector<float> out = p.render(std::vector<float>(20000, 0.0f), 256);
    for (float y : out) ASSERT_EQ(y, 0.0f);
}

TEST(Processing, BlocksOfZeroOrNegativeLengthWriteNothing) {
    PluginInstance p(cantorix());
    std::vector<float> l(64, 0.5f), r(64, 0.5f), oL(64, 3.0f), oR(64, 3.0f);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {oL.data(), oR.data()};
    for (int32_t frames : {0, -1, -256, INT32_MIN}) {
        for (bool replacing : {true, false}) {
            p.sendEvents({midiEvent(0, 0xB0, 1, 0)});  // would set Ratio 0
            p.process(in, out, frames, replacing);
            for (int i = 0; i < 64; ++i) ASSERT_TRUE(oL[i] == 3.0f && oR[i] == 3.0f) << frames;
        }
    }
    EXPECT_FLOAT_EQ(p.get(0), 1.0f);  // the block's events went with it
}

// A block longer than any announced (and than the plug-in's internal piece) gives exactly what
// the same signal gives in small blocks, with MIDI events at the same absolute positions.
TEST(Processing, LongBlocksEqualShortBlocksWithEventsAtTheSamePositions) {
    const int frames = 20000;
    const std::vector<float> tone = voicedTone(207.0f, frames);
    const int wheelAt[] = {3000, 4096, 9001, 19999};

    PluginInstance longBlocks(cantorix(), 44100.0f, 512);
    std::vector<VstMidiEvent> events;
    for (int i = 0; i < 4; ++i)
        events.push_back(midiEvent(wheelAt[i], 0xB0, 1, static_cast<unsigned char>(20 + 30 * i)));
    longBlocks.sendEvents(events);
    const std::vector<float> a = longBlocks.render(tone, frames);

    PluginInstance shortBlocks(cantorix(), 44100.0f, 512);
    std::vector<float> b;
    const int block = 500;
    std::vector<float> l(block), r(block), oL(block), oR(block);
    for (int pos = 0; pos < frames; pos += block) {
        std::vector<VstMidiEvent> mine;
        for (int i = 0; i < 4; ++i)
            if (wheelAt[i] >= pos && wheelAt[i] < pos + block)
                mine.push_back(midiEvent(wheelAt[i] - pos, 0xB0, 1, static_cast<unsigned char>(20 + 30 * i)));
        if (!mine.empty()) shortBlocks.sendEvents(mine);
        for (int i = 0; i < block; ++i) l[i] = r[i] = tone[pos + i];
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {oL.data(), oR.data()};
        shortBlocks.process(in, out, block);
        b.insert(b.end(), oL.begin(), oL.end());
    }
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
    EXPECT_FLOAT_EQ(longBlocks.get(0), shortBlocks.get(0));
    EXPECT_EQ(longBlocks.text(kEffGetParamDisplay, 0), "87");  // 110/127 of 100
}

// Every rate a host may run at, from 8 kHz to 384 kHz, processes a voice with finite output
// (the sanitizer builds run this too: no splice or period may leave the delay line).
TEST(Processing, EveryHostRateFrom8To384KilohertzGivesFiniteOutput) {
    for (float rate : {8000.0f, 44100.0f, 96000.0f, 192000.0f, 352800.0f, 384000.0f}) {
        PluginInstance p(cantorix(), rate, 4096);
        const std::vector<float> out = p.render(voicedTone(196.0f, 40000, rate), 4096);
        float peak = 0;
        for (float y : out) {
            ASSERT_TRUE(std::isfinite(y)) << rate;
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_GT(peak, 0.05f) << rate;
    }
}

// Hosts often process in place (the output buffers are the input buffers), also with blocks
// longer than the plug-in's internal piece.
TEST(Processing, InPlaceBuffersGiveTheSameResult) {
    const int frames = 10000;
    const std::vector<float> tone = voicedTone(247.0f, frames);
    PluginInstance separate(cantorix());
    PluginInstance inPlace(cantorix());
    const std::vector<float> expected = separate.render(tone, frames);
    std::vector<float> l(tone), r(tone);
    float* io[2] = {l.data(), r.data()};
    inPlace.process(io, io, frames);
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(l[i] == expected[i] && r[i] == expected[i]) << i;
}

// Whatever bytes and positions a host sends, nothing reads out of bounds or crashes (this runs
// under the address and undefined-behaviour sanitizers too), and the output stays finite.
TEST(BadInput, MidiWithAnyBytesAndPositions) {
    PluginInstance p(cantorix());
    std::mt19937 random(1234);
    const std::vector<float> tone = voicedTone(180.0f, 4096);
    std::vector<float> l(tone), r(tone), oL(4096), oR(4096);
    const int32_t positions[] = {INT32_MIN, -100000, -1, 0, 1, 255, 256, 4095, 4096, 100000, INT32_MAX};
    for (int block = 0; block < 300; ++block) {
        std::vector<VstMidiEvent> events(random() % 12);
        for (auto& ev : events) {
            ev = midiEvent(random() % 3 == 0 ? positions[random() % 11] : int32_t(random() % 600) - 50,
                           static_cast<unsigned char>(random()), static_cast<unsigned char>(random()),
                           static_cast<unsigned char>(random()), static_cast<signed char>(random()));
            if (random() % 8 == 0) ev.type = kEventTypeSysEx;
            if (random() % 3 == 0) ev.midiData[0] = static_cast<unsigned char>(0x90 | (random() % 2));
        }
        p.sendEvents(events);
        const int frames = static_cast<int>(random() % 700) - 20;
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {oL.data(), oR.data()};
        p.process(in, out, frames, block % 2 == 0);
        for (int i = 0; i < std::max(frames, 0); ++i) ASSERT_TRUE(std::isfinite(oL[i]) && oL[i] == oR[i]);
    }
}

}  // namespace
