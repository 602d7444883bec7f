// The plug-in loader and driver: the calls a host makes, bounded texts, event delivery, and the
// one-line errors for binaries that are not VST 2 plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/common/fixture_log.h"
#include "tools/host/event_list.h"
#include "tools/host/plugin_host.h"

using namespace cantorix::host;

namespace {

std::string fixturePath(const char* kind) {
    return std::string(FIXTURE_DIR) + "/fixture-" + kind + ".so";
}

struct Loaded {
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<PluginInstance> plugin;
    FixtureLog* log = nullptr;
};

Loaded loadGood() {
    Loaded l;
    l.module = PluginModule::load(fixturePath("good"));
    l.log = reinterpret_cast<FixtureLog* (*)()>(l.module->symbol("fixtureLog"))();
    std::memset(l.log, 0, sizeof *l.log);
    l.plugin = PluginInstance::create(*l.module);
    return l;
}

std::string loadError(const std::string& path) {
    try {
        auto module = PluginModule::load(path);
        auto plugin = PluginInstance::create(*module);
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(HostLib, DrivesThePluginInTheOrderOfAHost) {
    Loaded l = loadGood();
    EXPECT_EQ(std::string(l.module->entryName()), "VSTPluginMain");
    l.plugin->setSampleRate(48000.0f);
    l.plugin->setBlockSize(64);
    l.plugin->resume();
    EXPECT_TRUE(l.plugin->state().wantsMidi);
    std::vector<float> a(64, 0.5f), b(64, -0.25f), oa(64), ob(64);
    float* in[] = {a.data(), b.data()};
    float* out[] = {oa.data(), ob.data()};
    EventList events;
    events.addMidi(10, 0x90, 60, 100);
    l.plugin->processEvents(events.list());
    l.plugin->process(in, out, 64);
    l.plugin->process(in, out, 17);
    FixtureLog* log = l.log;
    l.plugin.reset();  // suspend and close

    const std::vector<int32_t> expected = {vst2::kEffOpen, vst2::kEffSetSampleRate,
                                           vst2::kEffSetBlockSize, vst2::kEffMainsChanged,
                                           vst2::kEffProcessEvents, vst2::kEffMainsChanged,
                                           vst2::kEffClose};
    EXPECT_EQ(std::vector<int32_t>(log->opcodes, log->opcodes + log->calls), expected);
    EXPECT_EQ(log->sampleRate, 48000.0f);
    EXPECT_EQ(log->blockSize, 64);
    EXPECT_EQ(log->blocks, 2);
    EXPECT_EQ(log->frames, 81);
    ASSERT_EQ(log->events, 1);
    EXPECT_EQ(log->event[0].block, 0);
    EXPECT_EQ(log->event[0].delta, 10);
    EXPECT_EQ(log->event[0].status, 0x90);
    EXPECT_EQ(oa[0], 0.5f);  // default gain 100 %
    EXPECT_EQ(ob[0], -0.25f);
}

TEST(HostLib, ReadsIdentityParametersAndProgramsWithinBounds) {
    Loaded l = loadGood();
    PluginInstance& p = *l.plugin;
    EXPECT_EQ(p.effectName(), "Test Fixture");
    EXPECT_EQ(p.vendorString(), "Test Vendor");
    EXPECT_EQ(p.productString(), std::string(100, 'x'));  // overlong text read whole, safely
    EXPECT_EQ(p.vendorVersion(), 7);
    EXPECT_EQ(p.canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(p.canDo("sendVstMidiEvent"), -1);
    EXPECT_EQ(p.paramName(2), "Scale#1");
    EXPECT_EQ(p.paramLabel(0), "%");
    EXPECT_EQ(p.paramDisplay(3), "C");
    EXPECT_EQ(p.displayAt(3, 3.0f / 11.0f), "D#");
    EXPECT_EQ(p.paramDisplay(3), "C");  // displayAt restores the value
    EXPECT_EQ(p.programName(2), "Program 3");
    p.setProgram(1);
    EXPECT_EQ(p.program(), 1);
    EXPECT_THROW(p.setProgram(3), HostError);
    EXPECT_THROW(p.setProgram(-1), HostError);
}

TEST(HostLib, EventListKeepsTheLayoutAPluginReads) {
    EventList list(4);
    for (int i = 0; i < 10; ++i) list.addMidi(i * 3, 0x90, static_cast<uint8_t>(60 + i), 1);
    vst2::VstEvents* events = list.list();
    ASSERT_EQ(events->numEvents, 10);
    for (int i = 0; i < 10; ++i) {
        auto* m = reinterpret_cast<vst2::VstMidiEvent*>(vst2::eventAt(events, i));
        EXPECT_EQ(m->type, vst2::kEventTypeMidi);
        EXPECT_EQ(m->byteSize, 32);
        EXPECT_EQ(m->deltaFrames, i * 3);
        EXPECT_EQ(m->midiData[1], 60 + i);
    }
    list.clear();
    EXPECT_EQ(list.list()->numEvents, 0);
}

// A record the entry made but the host cannot use is closed before the error: the plug-in's
// close is its last call, and no instance is left alive (nor leaked, under the sanitizers).
TEST(HostLib, AnUnusableRecordIsClosedBeforeTheError) {
    auto module = PluginModule::load(fixturePath("badcounts"));
    FixtureLog* log = reinterpret_cast<FixtureLog* (*)()>(module->symbol("fixtureLog"))();
    std::memset(log, 0, sizeof *log);
    EXPECT_THROW(PluginInstance::create(*module), HostError);
    ASSERT_EQ(log->calls, 1);
    EXPECT_EQ(log->opcodes[0], vst2::kEffClose);
}

TEST(HostLib, BinariesThatAreNotPluginsGiveOneLineErrors) {
    const std::string tmp = HOST_TEST_TMP;
    std::filesystem::create_directories(tmp);
    const std::string text = tmp + "/not-a-plugin.so";
    std::ofstream(text) << "just some text\n";
    struct Case {
        std::string path;
        const char* expected;
    } cases[] = {
        {tmp + "/missing.so", "No such file"},
        {text, "not a loadable plug-in binary"},
        {tmp, "is a folder"},
        {fixturePath("noentry"), "exports neither VSTPluginMain nor main"},
        {fixturePath("badmagic"), "wrong magic"},
        {fixturePath("refuse"), "refused to start"},
        {fixturePath("badcounts"), "impossible counts"},
    };
    for (const Case& c : cases) {
        const std::string message = loadError(c.path);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.path << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}
