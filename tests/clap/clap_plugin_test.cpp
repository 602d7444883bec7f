// Cantorix.clap through our CLAP test host, loaded by its entry as a host loads it: the module
// and factory, identity, ports, parameters and their texts, state streams, the lifecycle as the
// format orders it and as a faulty host breaks it, and bad input to process and flush.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/format/state_codec.h"
#include "tests/clap/clap_host.h"

using namespace claptest;

namespace {

constexpr uint32_t kRatio = 0, kCalibration = 1, kInhibit = 3, kSelectScale = 4, kScale1 = 5,
                   kKey = 7, kMidiChannel = 8, kScaleToggleHotkey = 34, kCount = 35;
constexpr uint32_t kStateMagic = 0x43585443u;
const char kId[] = "com.velmora-professional.cantorix";

class ClapPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
        ASSERT_TRUE(host.create(module));
        plugin = host.plugin();
        params = host.extension<clap::PluginParams>(clap::kExtParams);
        state = host.extension<clap::PluginState>(clap::kExtState);
        ASSERT_NE(params, nullptr);
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override { host.destroy(); }

    double value(uint32_t id) {
        double v = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(params->getValue(plugin, id, &v)) << id;
        return v;
    }
    std::vector<double> values() {
        std::vector<double> out;
        for (uint32_t i = 0; i < kCount; ++i) out.push_back(value(i));
        return out;
    }
    void flushValue(uint32_t id, double plain) {
        InputList in;
        in.addParam(0, id, plain);
        OutputList out;
        params->flush(plugin, in.list(), out.list());
    }
    std::string text(uint32_t id, double v, uint32_t capacity = 64) {
        std::vector<char> buffer(capacity + 1, 'x');
        if (!params->valueToText(plugin, id, v, buffer.data(), capacity)) return "<false>";
        EXPECT_EQ(buffer[capacity], 'x') << "wrote past the capacity";
        return buffer.data();
    }
    void activate() {
        ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
        ASSERT_TRUE(plugin->startProcessing(plugin));
    }
    // One block of a steady tone; outputs checked to be finite.
    clap::ProcessStatus run(const InputList& events, uint32_t frames = 256) {
        std::vector<float> l(frames + 1), r(frames + 1), ol(frames + 1, 7.0f), orr(frames + 1, 7.0f);
        for (uint32_t i = 0; i < frames; ++i) l[i] = r[i] = 0.3f * std::sin(0.06f * float(i));
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        OutputList outEvents;
        const clap::ProcessStatus s = host.process(in, 2, out, 2, frames, events, outEvents);
        for (uint32_t i = 0; i < frames; ++i) EXPECT_TRUE(std::isfinite(ol[i]) && std::isfinite(orr[i]));
        return s;
    }

    ClapModule module;
    TestHost host;
    const clap::Plugin* plugin = nullptr;
    const clap::PluginParams* params = nullptr;
    const clap::PluginState* state = nullptr;
};

TEST(ClapModuleTest, EntryFactoryAndIdentity) {
    ClapModule module;
    ASSERT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
    const clap::PluginEntry* entry = module.entry();
    EXPECT_EQ(entry->clapVersion.major, 1u);
    EXPECT_EQ(entry->getFactory("clap.no-such-factory"), nullptr);
    EXPECT_EQ(entry->getFactory(nullptr), nullptr);

    const clap::PluginFactory* f = module.factory();
    ASSERT_EQ(f->getPluginCount(f), 1u);
    EXPECT_EQ(f->getPluginDescriptor(f, 1), nullptr);
    const clap::PluginDescriptor* d = f->getPluginDescriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, kId);
    EXPECT_STREQ(d->name, "Cantorix");
    EXPECT_STREQ(d->vendor, "Velmora Professional");
    EXPECT_STREQ(d->version, "1.0.0");
    std::vector<std::string> features;
    for (const char* const* p = d->features; *p != nullptr; ++p) features.push_back(*p);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "pitch-correction"}));

    // No plug-in for another ID or without a host.
    TestHost host;
    EXPECT_FALSE(host.create(module, "com.velmora-professional.other"));
    EXPECT_EQ(f->createPlugin(f, nullptr, kId), nullptr);
    EXPECT_EQ(f->createPlugin(f, nullptr, nullptr), nullptr);

    // Init is counted: after a second init and one deinit the factory still answers; after the
    // last deinit it does not.
    EXPECT_TRUE(entry->init(CANTORIX_CLAP));
    entry->deinit();
    EXPECT_NE(entry->getFactory(clap::kPluginFactoryId), nullptr);
    entry->deinit();
    EXPECT_EQ(entry->getFactory(clap::kPluginFactoryId), nullptr);
    EXPECT_TRUE(entry->init(CANTORIX_CLAP));  // balanced again for the module's own deinit
}

TEST_F(ClapPluginTest, PortsAndExtensions) {
    const auto* audio = host.extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
    ASSERT_NE(audio, nullptr);
    for (bool input : {true, false}) {
        ASSERT_EQ(audio->count(plugin, input), 1u);
        clap::AudioPortInfo info{};
        ASSERT_TRUE(audio->get(plugin, 0, input, &info));
        EXPECT_EQ(info.channelCount, 2u);
        EXPECT_STREQ(info.portType, clap::kPortStereo);
        EXPECT_EQ(info.flags & clap::kAudioPortIsMain, clap::kAudioPortIsMain);
        EXPECT_FALSE(audio->get(plugin, 1, input, &info));
        EXPECT_FALSE(audio->get(plugin, 0, input, nullptr));
    }
    const auto* notes = host.extension<clap::PluginNotePorts>(clap::kExtNotePorts);
    ASSERT_NE(notes, nullptr);
    for (bool input : {true, false}) {  // MIDI in; the notes the plug-in hears out
        ASSERT_EQ(notes->count(plugin, input), 1u);
        clap::NotePortInfo note{};
        ASSERT_TRUE(notes->get(plugin, 0, input, &note));
        EXPECT_EQ(note.supportedDialects, uint32_t(clap::kNoteDialectMidi));
        EXPECT_EQ(note.preferredDialect, uint32_t(clap::kNoteDialectMidi));
        EXPECT_FALSE(notes->get(plugin, 1, input, &note));
    }

    for (const char* id : {clap::kExtGui, clap::kExtTimerSupport})
        EXPECT_NE(host.extension<void>(id), nullptr) << id;
    EXPECT_EQ(host.extension<void>("clap.no-such-extension"), nullptr);
    EXPECT_EQ(plugin->getExtension(plugin, nullptr), nullptr);
}

TEST_F(ClapPluginTest, ParametersInPlainUnitsWithStepsAndChoices) {
    ASSERT_EQ(params->count(plugin), kCount + 1);  // and the bypass, last
    struct Row {
        uint32_t id;
        const char* name;
        double min, max, def;
        bool isEnum;
    };
    const Row rows[] = {
        {kRatio, "Ratio", 0, 100, 100, false},
        {kCalibration, "Calibration", 415, 466, 440, false},
        {2, "Smoothing", 0, 100, 100, false},
        {kInhibit, "Inhibit", 0, 1, 0, true},
        {kScale1, "Scale#1", 0, 15, 3, true},
        {kKey, "Key", 0, 11, 0, true},
        {kMidiChannel, "Midi channel", 1, 16, 1, false},
        {10, "scale1/C#", 0, 1, 0, true},
        {32, "scale2/B", 0, 1, 0, true},
        {kScaleToggleHotkey, "Scale toggle hotkey", 0, 10, 0, true},
    };
    for (const Row& row : rows) {
        clap::ParamInfo info{};
        ASSERT_TRUE(params->getInfo(plugin, row.id, &info));
        EXPECT_EQ(info.id, row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.minValue, row.min) << row.name;
        EXPECT_EQ(info.maxValue, row.max) << row.name;
        EXPECT_EQ(info.defaultValue, row.def) << row.name;
        EXPECT_EQ(value(row.id), row.def) << row.name;
        EXPECT_TRUE(info.flags & clap::kParamIsStepped) << row.name;  // every row is whole-numbered
        EXPECT_TRUE(info.flags & clap::kParamIsAutomatable) << row.name;
        EXPECT_EQ(bool(info.flags & clap::kParamIsEnum), row.isEnum) << row.name;
    }
    // After the plug-in's own: the format's bypass, by the host's flag, off by default.
    clap::ParamInfo info{};
    ASSERT_TRUE(params->getInfo(plugin, kCount, &info));
    EXPECT_STREQ(info.name, "Bypass");
    EXPECT_EQ(info.flags & (clap::kParamIsBypass | clap::kParamIsStepped | clap::kParamIsAutomatable),
              clap::kParamIsBypass | clap::kParamIsStepped | clap::kParamIsAutomatable);
    EXPECT_EQ(info.minValue, 0.0);
    EXPECT_EQ(info.maxValue, 1.0);
    EXPECT_EQ(value(info.id), 0.0);
    EXPECT_FALSE(params->getInfo(plugin, kCount + 1, &info));
    EXPECT_FALSE(params->getInfo(plugin, 0, nullptr));
    double v = 0;
    EXPECT_FALSE(params->getValue(plugin, kCount, &v));
    EXPECT_FALSE(params->getValue(plugin, 0, nullptr));
}

TEST_F(ClapPluginTest, TextsComeFromTheDisplayCodeAndParseBack) {
    struct Case {
        uint32_t id;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {kRatio, 80, "80 %"},
        {kCalibration, 440, "440 Hz"},
        {kInhibit, 1, "on"},
        {kSelectScale, 1, "#2"},
        {kScale1, 6, "HARMONIC MINOR"},
        {kKey, 2, "D"},
        {kScaleToggleHotkey, 7, "NUM 1"},
        {kRatio, 1e300, "100 %"},
        {kRatio, -5, "0 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.id, c.value), c.text) << c.id << " " << c.value;

    // Every whole value of every parameter reads back from its own text.
    for (uint32_t id = 0; id < kCount; ++id) {
        clap::ParamInfo info{};
        ASSERT_TRUE(params->getInfo(plugin, id, &info));
        for (double v = info.minValue; v <= info.maxValue; v += 1.0) {
            const std::string t = text(id, v);
            double back = -1;
            ASSERT_TRUE(params->textToValue(plugin, id, t.c_str(), &back)) << id << " " << t;
            EXPECT_EQ(back, v) << id << " " << t;
        }
    }
    double back = 0;
    EXPECT_TRUE(params->textToValue(plugin, kKey, "g#", &back));
    EXPECT_EQ(back, 8);
    EXPECT_FALSE(params->textToValue(plugin, kKey, "H", &back));
    EXPECT_FALSE(params->textToValue(plugin, kKey, nullptr, &back));
    EXPECT_FALSE(params->textToValue(plugin, kCount, "1", &back));

    // Bounded and always terminated; nothing for a non-finite value or an unknown ID.
    EXPECT_EQ(text(kCalibration, 440, 4), "440");
    EXPECT_EQ(text(kScale1, 6, 5), "HARM");
    EXPECT_EQ(text(kRatio, std::nan(""), 16), "<false>");
    EXPECT_EQ(text(kRatio, INFINITY, 16), "<false>");
    EXPECT_EQ(text(kCount, 1, 16), "<false>");
    char one[1] = {'x'};
    EXPECT_FALSE(params->valueToText(plugin, kRatio, 50, one, 0));
    EXPECT_EQ(one[0], 'x');
}

TEST_F(ClapPluginTest, StateRoundTripsInAnyChunks) {
    flushValue(kRatio, 42);
    flushValue(kKey, 5);
    flushValue(kScale1, 4);
    flushValue(kMidiChannel, 16);
    const std::vector<double> saved = values();
    MemoryStream stream(3);  // the host moves 3 bytes a call
    ASSERT_TRUE(state->save(plugin, stream.output()));
    ASSERT_EQ(stream.bytes.size(), format::stateSize(kCount));

    flushValue(kRatio, 7);
    flushValue(kKey, 11);
    ASSERT_TRUE(state->load(plugin, stream.input()));
    EXPECT_EQ(values(), saved);

    // Into a second instance, while it is active.
    TestHost second;
    ASSERT_TRUE(second.create(module));
    const clap::Plugin* p = second.plugin();
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 256));
    const auto* secondState = second.extension<clap::PluginState>(clap::kExtState);
    const auto* secondParams = second.extension<clap::PluginParams>(clap::kExtParams);
    ASSERT_TRUE(secondState->load(p, stream.input()));
    double v = 0;
    ASSERT_TRUE(secondParams->getValue(p, kRatio, &v));
    EXPECT_EQ(v, 42);
    ASSERT_TRUE(secondParams->getValue(p, kMidiChannel, &v));
    EXPECT_EQ(v, 16);
}

TEST_F(ClapPluginTest, ShortDamagedOrLaterStreamsAreRefusedAndTheValuesKept) {
    flushValue(kRatio, 33);
    MemoryStream good;
    ASSERT_TRUE(state->save(plugin, good.output()));
    const std::vector<unsigned char> bytes = good.bytes;
    flushValue(kRatio, 66);
    flushValue(kKey, 3);
    const std::vector<double> current = values();

    // A stream of `count` values with `value` at index 0, correctly checked.
    auto made = [](uint32_t version, int32_t count, float first) {
        std::vector<float> v(size_t(count), 0.5f);
        if (count > 0) v[0] = first;
        std::vector<unsigned char> out(format::stateSize(count));
        format::encodeState(kStateMagic, v.data(), count, format::CoreState{}, out.data());
        out[4] = static_cast<unsigned char>(version);
        if (version != format::kStateVersion) {
            // Re-check so that only the version is wrong.
            uint32_t h = 2166136261u;
            for (size_t i = 0; i + 4 < out.size(); ++i) h = (h ^ out[i]) * 16777619u;
            for (int b = 0; b < 4; ++b) out[out.size() - 4 + size_t(b)] = static_cast<unsigned char>(h >> (8 * b));
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12)});
    cases.push_back({"one byte short", std::vector<unsigned char>(bytes.begin(), bytes.end() - 1)});
    auto flipped = [&](size_t at) {
        std::vector<unsigned char> b = bytes;
        b[at] ^= 0x40;
        return b;
    };
    cases.push_back({"wrong magic", flipped(0)});
    cases.push_back({"damaged value", flipped(20)});
    cases.push_back({"damaged check", flipped(bytes.size() - 1)});
    cases.push_back({"later version", made(format::kStateVersion + 1, int32_t(kCount), 0.5f)});
    cases.push_back({"fewer values", made(format::kStateVersion, int32_t(kCount) - 1, 0.5f)});
    cases.push_back({"more values", made(format::kStateVersion, int32_t(kCount) + 1, 0.5f)});
    for (const Case& c : cases) {
        MemoryStream s;
        s.bytes = c.bytes;
        EXPECT_FALSE(state->load(plugin, s.input())) << c.what;
        EXPECT_EQ(values(), current) << c.what;
    }
    EXPECT_FALSE(state->load(plugin, nullptr));
    EXPECT_FALSE(state->save(plugin, nullptr));

    // The same values as a well-made stream load; within one, a value that is not finite is
    // ignored (Ratio keeps its value) and one above 1 is clamped.
    MemoryStream same;
    same.bytes = made(format::kStateVersion, int32_t(kCount), std::nanf(""));
    EXPECT_TRUE(state->load(plugin, same.input()));
    EXPECT_EQ(value(kRatio), 66);
    same.bytes = made(format::kStateVersion, int32_t(kCount), 1.5f);
    EXPECT_TRUE(state->load(plugin, same.input()));
    EXPECT_EQ(value(kRatio), 100);
}

TEST_F(ClapPluginTest, FlushAppliesValuesWhenNotProcessing) {
    // Inactive (main thread) and active but not processing (audio thread).
    flushValue(kRatio, 25);
    EXPECT_EQ(value(kRatio), 25);
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
    flushValue(kRatio, 75);
    EXPECT_EQ(value(kRatio), 75);
    // A flush while processing is refused (the host must not overlap it with process).
    ASSERT_TRUE(plugin->startProcessing(plugin));
    flushValue(kRatio, 10);
    EXPECT_EQ(value(kRatio), 75);
    plugin->stopProcessing(plugin);
    params->flush(plugin, nullptr, nullptr);
}

TEST_F(ClapPluginTest, LifecycleOutOfOrderHasDefinedResults) {
    InputList none;
    EXPECT_EQ(run(none), clap::kProcessError);  // not active
    EXPECT_FALSE(plugin->startProcessing(plugin));
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    plugin->reset(plugin);
    EXPECT_FALSE(plugin->init(plugin));  // already initialised
    for (double rate : {0.0, -44100.0, std::nan(""), double(INFINITY)})
        EXPECT_FALSE(plugin->activate(plugin, rate, 1, 512)) << rate;
    EXPECT_FALSE(plugin->activate(plugin, 44100.0, 1, 0));
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
    EXPECT_FALSE(plugin->activate(plugin, 44100.0, 1, 512));  // twice
    EXPECT_EQ(run(none), clap::kProcessContinue);             // active, not started: served
    ASSERT_TRUE(plugin->startProcessing(plugin));
    EXPECT_TRUE(plugin->startProcessing(plugin));
    EXPECT_EQ(run(none), clap::kProcessContinue);
    EXPECT_EQ(plugin->process(plugin, nullptr), clap::kProcessError);
    // Deactivated while processing: processing stops first; then it can start again.
    plugin->deactivate(plugin);
    EXPECT_EQ(run(none), clap::kProcessError);
    ASSERT_TRUE(plugin->activate(plugin, 96000.0, 1, 100000));  // larger blocks are cut
    ASSERT_TRUE(plugin->startProcessing(plugin));
    EXPECT_EQ(run(none, 20000), clap::kProcessContinue);
    plugin->reset(plugin);
    EXPECT_EQ(run(none), clap::kProcessContinue);
    // Destroyed while processing (TearDown): no leak, no crash.
}

TEST_F(ClapPluginTest, BadEventsHaveDefinedResults) {
    activate();
    // Out of order in the list: applied by frame, so the one at the later frame wins.
    InputList outOfOrder;
    outOfOrder.addParam(200, kRatio, 10);
    outOfOrder.addParam(50, kRatio, 20);
    EXPECT_EQ(run(outOfOrder), clap::kProcessContinue);
    EXPECT_EQ(value(kRatio), 10);

    // Past the block: applied at its last frame, not lost.
    InputList late;
    late.addParam(100000, kKey, 9);
    late.addMidi(UINT32_MAX, 0xB0, 1, 0);
    EXPECT_EQ(run(late), clap::kProcessContinue);
    EXPECT_EQ(value(kKey), 9);

    // Ignored: unknown IDs, non-finite values, other event spaces and types, records too short
    // for their type, headers that claim less than a header, MIDI on a port we do not have.
    InputList ignored;
    ignored.addParam(0, kCount, 1);
    ignored.addParam(0, UINT32_MAX, 1);
    ignored.addParam(0, kKey, std::nan(""));
    ignored.addParam(0, kKey, INFINITY);
    clap::EventParamValue foreign{};
    foreign.header = {sizeof foreign, 0, 7, clap::kEventParamValue, 0};
    foreign.paramId = kKey;
    foreign.value = 1;
    ignored.add(foreign.header);
    clap::EventParamValue unknownType = foreign;
    unknownType.header = {sizeof foreign, 0, clap::kCoreEventSpace, 999, 0};
    ignored.add(unknownType.header);
    clap::EventParamValue shortRecord = foreign;
    shortRecord.header = {sizeof(clap::EventHeader) + 4, 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
    ignored.add(shortRecord.header);
    clap::EventHeader tiny{4, 0, clap::kCoreEventSpace, clap::kEventMidi, 0};
    ignored.add(tiny);
    ignored.addMidi(0, 0xC0, 1, 0, /*port*/ 1);  // would select slot #2
    clap::EventNote note{};
    note.header = {sizeof note, 0, clap::kCoreEventSpace, clap::kEventNoteOn, 0};
    note.key = 60;
    note.velocity = 1.0;
    ignored.add(note.header);
    EXPECT_EQ(run(ignored), clap::kProcessContinue);
    EXPECT_EQ(value(kKey), 9);
    EXPECT_EQ(value(kSelectScale), 0);

    // Out-of-range plain values are clamped to the range.
    InputList clamped;
    clamped.addParam(0, kCalibration, 1e300);
    clamped.addParam(0, kMidiChannel, -1e300);
    EXPECT_EQ(run(clamped), clap::kProcessContinue);
    EXPECT_EQ(value(kCalibration), 466);
    EXPECT_EQ(value(kMidiChannel), 1);

    // MIDI of the note port: a program change 1 on channel 1 selects slot #2.
    InputList midi;
    midi.addMidi(10, 0xC0, 1, 0);
    EXPECT_EQ(run(midi), clap::kProcessContinue);
    EXPECT_EQ(value(kSelectScale), 1);

    // A 0-frame block still applies its values.
    InputList zero;
    zero.addParam(0, kRatio, 60);
    EXPECT_EQ(run(zero, 0), clap::kProcessContinue);
    EXPECT_EQ(value(kRatio), 60);
}

TEST_F(ClapPluginTest, BadBuffersHaveDefinedResults) {
    activate();
    InputList none;
    OutputList out;
    std::vector<float> a(256, 0.25f), b(256, 0.25f);
    float* one[2] = {a.data(), nullptr};
    float* outs[2] = {b.data(), nullptr};
    struct Case {
        const char* what;
        float** in;
        uint32_t inCount;
        float** out;
        uint32_t outCount;
    };
    const Case cases[] = {
        {"no channel arrays", nullptr, 2, nullptr, 2},
        {"one channel each", one, 1, outs, 1},
        {"null channels", one, 2, outs, 2},
        {"no channels", one, 0, outs, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host.process(c.in, c.inCount, c.out, c.outCount, 256, none, out),
                  clap::kProcessContinue)
            << c.what;
        for (float v : b) EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
    // No buffer records at all, and null event lists.
    clap::Process p{};
    p.framesCount = 64;
    EXPECT_EQ(plugin->process(plugin, &p), clap::kProcessContinue);
    // Absurd frame counts are refused before anything is touched.
    p.framesCount = UINT32_MAX;
    EXPECT_EQ(plugin->process(plugin, &p), clap::kProcessError);
}

}  // namespace
