// What the plug-in sends its engine, observed through the probe binary (the plug-in built with a
// recording engine, see probe_api.h): parameter routing, the scale slots, MIDI in a block,
// host requests, and what the editor receives for the meter and the MIDI note.
#include <cmath>
#include <limits>
#include <utility>

#include "probe_fixture.h"

using namespace vst2;

namespace {

// Plain range of each parameter, to set parameters by plain value.
std::pair<float, float> range(int index) {
    switch (index) {
        case 0:
        case 2: return {0, 100};
        case 1: return {415, 466};
        case 5:
        case 6: return {0, 15};
        case 7: return {0, 11};
        case 8: return {1, 16};
        case 33: return {0, 2};
        case 34: return {0, 10};
        default: return {0, 1};
    }
}

using Steps = std::vector<std::pair<int, float>>;  // parameter index, plain value

class Routing : public ProbeTest {
protected:
    void apply(const Steps& steps) {
        for (const auto& [index, plain] : steps) {
            const auto [min, max] = range(index);
            plugin->setPlain(index, plain, min, max);
        }
    }
};

TEST_F(Routing, ConstructionInitialisesTheEngineAndSendsTheDefaults) {
    // Every parameter in index order; Ratio and Inhibit both send "ratio"; one scale resolution.
    EXPECT_EQ(take(), (std::vector<std::string>{"init 44100", "ratio 100", "calshift 440",
                                                "tracksmooth 100", "ratio 100", "midi_ctrl 0",
                                                "corrsmoothf 30", "allowed_notes 4095"}));
    block(64);
    EXPECT_EQ(take(), (std::vector<std::string>{"reset", "process 64"}));  // resume came before
    float v;
    EXPECT_FALSE(api().lastValue("nqpoffs", &v));
    EXPECT_FALSE(api().lastValue("note_offset_cent", &v));
}

TEST_F(Routing, ParameterChangesReachTheEngineAsTheTableSays) {
    const std::vector<std::string> scaleNotes = {"midi_ctrl 0", "corrsmoothf 30"};
    auto notes = [&](int mask) {
        auto v = scaleNotes;
        v.push_back("allowed_notes " + std::to_string(mask));
        return v;
    };
    const struct {
        const char* what;
        Steps setup;   // each step followed by a block
        Steps change;  // all in one go, then one block
        std::vector<std::string> expected;
    } cases[] = {
        {"Inhibit on sends ratio 0", {}, {{3, 1}}, {"ratio 0"}},
        {"Ratio while inhibited sends 0 again", {{3, 1}}, {{0, 50}}, {"ratio 0"}},
        {"Inhibit off sends the stored Ratio", {{0, 50}, {3, 1}}, {{3, 0}}, {"ratio 50"}},
        {"Calibration", {}, {{1, 466}}, {"calshift 466"}},
        {"Smoothing", {}, {{2, 0}}, {"tracksmooth 0"}},
        {"Scale#2 while slot #1 is active", {}, {{6, 2}}, {}},
        {"Scale#1 while slot #2 is active", {{4, 1}}, {{5, 9}}, {}},
        {"slot #2 selected: MAJOR in C", {}, {{4, 1}}, notes(0xAB5)},
        {"slot #2 USER: the scale2 defaults", {{4, 1}}, {{6, 2}}, notes(0x5AD)},
        {"Key D with MAJOR", {{5, 4}}, {{7, 2}}, notes(0xAD6)},
        {"Key B with MAJOR", {{5, 4}}, {{7, 11}}, notes(0xD5A)},
        {"Key with CHROMATIC sends the mask again", {}, {{7, 5}}, notes(0xFFF)},
        {"Key with USER sends nothing", {{5, 2}}, {{7, 2}}, {}},
        {"Key with MIDI EFFECT sends nothing", {{5, 0}}, {{7, 2}}, {}},
        {"Key with MIDI CORRECTION sends nothing", {{5, 1}}, {{7, 2}}, {}},
        {"USER ignores Key", {{7, 5}}, {{5, 2}}, notes(0xAB5)},
        {"a user note of slot #1", {{5, 2}}, {{10, 1}}, notes(0xAB7)},
        {"a user note of the other slot", {{5, 2}}, {{22, 1}}, notes(0xAB5)},
        {"an empty user scale", {{5, 2}}, {{9, 0}, {11, 0}, {13, 0}, {14, 0}, {16, 0}, {18, 0}, {20, 0}}, notes(0)},
        {"MIDI EFFECT", {}, {{5, 0}}, {"midi_ctrl 1", "corrsmoothf 0"}},
        {"MIDI CORRECTION", {}, {{5, 1}}, {"midi_ctrl 1", "corrsmoothf 30"}},
        {"a user note in MIDI EFFECT", {{5, 0}}, {{10, 1}}, {"midi_ctrl 1", "corrsmoothf 0"}},
        {"Midi channel", {}, {{8, 5}}, notes(0xFFF)},
        {"hotkeys send nothing", {}, {{33, 2}, {34, 10}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        block();  // the reset that the first resume asked for
        for (const auto& step : c.setup) {
            apply({step});
            block();
        }
        take();
        apply(c.change);
        block();
        EXPECT_EQ(takeSettings(), c.expected);
    }
}

// The engine always ends in the state of the program: a program change re-applies all values.
TEST_F(Routing, ProgramChangeAppliesTheProgram) {
    plugin->dispatch(kEffSetProgram, 0, 4);
    apply({{0, 30}, {5, 4}, {7, 9}, {1, 430}});
    plugin->dispatch(kEffSetProgram, 0, 0);
    block();
    EXPECT_EQ(last("ratio"), 100);
    EXPECT_EQ(last("allowed_notes"), 0xFFF);
    plugin->dispatch(kEffSetProgram, 0, 4);
    block();
    EXPECT_EQ(last("ratio"), 30);
    EXPECT_EQ(last("calshift"), 430);
    EXPECT_EQ(last("allowed_notes"), 0xB56);  // MAJOR in A: A B C# D E F# G#
}

// ---- MIDI in a block -------------------------------------------------------------------------

TEST_F(Routing, MidiEventsTakeEffectAtTheirPositions) {
    const Steps midiEffect = {{5, 0}};
    const struct {
        const char* what;
        Steps setup;
        std::vector<VstMidiEvent> events;  // in a block of 256 frames
        std::vector<std::string> expected;
    } cases[] = {
        {"note-on with detune +25", midiEffect, {midiEvent(100, 0x90, 60, 100, 25)}, {"process 100", "midipitch 60.25", "process 156"}},
        {"note-on with detune -30", midiEffect, {midiEvent(100, 0x90, 60, 100, -30)}, {"process 100", "midipitch 59.7", "process 156"}},
        {"note-on on the wrong channel", midiEffect, {midiEvent(100, 0x91, 60, 100)}, {"process 256"}},
        {"note-on on channel 2 when it is chosen", {{5, 0}, {8, 2}}, {midiEvent(100, 0x91, 64, 1)}, {"process 100", "midipitch 64", "process 156"}},
        {"velocity 0 splits the block but sends nothing", midiEffect, {midiEvent(100, 0x90, 60, 0)}, {"process 100", "process 156"}},
        {"note-on under a pattern scale", {}, {midiEvent(100, 0x90, 60, 90)}, {"process 100", "process 156"}},
        {"at position 0", midiEffect, {midiEvent(0, 0x90, 64, 90)}, {"midipitch 64", "process 256"}},
        {"at a negative position", midiEffect, {midiEvent(-5, 0x90, 64, 90)}, {"midipitch 64", "process 256"}},
        {"at -1, and the events after it", midiEffect, {midiEvent(-1, 0x90, 64, 90), midiEvent(10, 0x90, 65, 90)}, {"midipitch 64", "process 10", "midipitch 65", "process 246"}},
        {"beyond the block", midiEffect, {midiEvent(300, 0x90, 64, 90)}, {"process 256", "midipitch 64"}},
        {"out of order", midiEffect, {midiEvent(100, 0x90, 60, 90), midiEvent(50, 0x90, 62, 90)}, {"process 100", "midipitch 60", "midipitch 62", "process 156"}},
        {"control change 126", midiEffect, {midiEvent(10, 0xB0, 126, 0)}, {"process 10", "midipitch -1", "process 246"}},
        {"modulation wheel 64", {}, {midiEvent(100, 0xB0, 1, 64)}, {"process 100", "ratio 50", "process 156"}},
        {"modulation wheel 127", {{0, 20}}, {midiEvent(100, 0xB0, 1, 127)}, {"process 100", "ratio 100", "process 156"}},
        {"program change 1 in slot #1", {}, {midiEvent(100, 0xC0, 1, 0)}, {"process 100", "midi_ctrl 0", "corrsmoothf 30", "allowed_notes 2741", "process 156"}},
        {"program change 1 in slot #2", {{4, 1}}, {midiEvent(100, 0xC0, 1, 0)}, {"process 100", "process 156"}},
        {"program change 0 in slot #2", {{4, 1}}, {midiEvent(100, 0xC0, 0, 0)}, {"process 100", "midi_ctrl 0", "corrsmoothf 30", "allowed_notes 4095", "process 156"}},
        {"program change 2", {}, {midiEvent(100, 0xC0, 2, 0)}, {"process 256"}},
        {"note-off, other controllers, pitch bend", midiEffect, {midiEvent(10, 0x80, 60, 0), midiEvent(20, 0xB0, 7, 100), midiEvent(30, 0xE0, 0, 64)}, {"process 256"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        block();  // the reset that the first resume asked for
        for (const auto& step : c.setup) {
            apply({step});
            block();
        }
        take();
        plugin->sendEvents(c.events);
        block(256);
        EXPECT_EQ(take(), c.expected);
        block(256);  // the events are gone with their block
        EXPECT_EQ(take(), std::vector<std::string>{"process 256"});
    }
}

TEST_F(Routing, ModulationWheelAndProgramChangeAreStoredAndShown) {
    plugin->sendEvents({midiEvent(3, 0xB0, 1, 64), midiEvent(4, 0xC0, 1, 0)});
    block(256);
    EXPECT_EQ(plugin->text(kEffGetParamDisplay, 0), "50");
    EXPECT_EQ(plugin->text(kEffGetParamDisplay, 4), "#2");
}

// ---- Host requests ---------------------------------------------------------------------------

TEST_F(Routing, SampleRatesOutsideTheServedRangeAreRefused) {
    const float refused[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e9f, 384001.0f, 7999.0f};
    block();
    take();
    for (float rate : refused) {
        plugin->dispatch(kEffSetSampleRate, 0, 0, nullptr, rate);
        block();
        EXPECT_EQ(takeSettings(), std::vector<std::string>{}) << rate;
    }
    for (float rate : {48000.0f, 8000.0f, 192000.0f, 384000.0f, 96000.0f}) {
        plugin->dispatch(kEffSetSampleRate, 0, 0, nullptr, rate);
        block();
        EXPECT_EQ(takeSettings(), std::vector<std::string>{"rate " + std::to_string(int(rate))});
    }
}

TEST_F(Routing, ResumeResetsTheEngineBeforeTheNextBlock) {
    block();
    take();
    plugin->dispatch(kEffMainsChanged, 0, 0);
    plugin->dispatch(kEffMainsChanged, 0, 1);
    block();
    EXPECT_EQ(take(), (std::vector<std::string>{"reset", "process 64"}));
}

// ---- What the editor receives --------------------------------------------------------------------

class EditorFeed : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        api().attachEditor(plugin->effect());
        api().takeEditorView(plugin->effect());
    }
    ProbeEditorView view() { return api().takeEditorView(plugin->effect()); }
};

TEST_F(EditorFeed, MeterReadings) {
    const struct {
        float calibration, pitch;
        float pitchClass, cents;
    } cases[] = {
        {440, 69.2f, 9, 20.0f},
        {440, 69.5f, 10, -50.0f},
        {466, 70.0f, 9, 0.608f},
        {440, 60.0f, 0, 0.0f},
        {415, 0.0f, -100, -100},
        {440, 0.0f, -100, -100},
        {466, 0.0f, -100, -100},
        {440, 81.9f, 10, -10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.calibration << " Hz, " << c.pitch);
        SetUp();
        plugin->setPlain(1, c.calibration, 415, 466);
        api().setPitch(c.pitch);
        view();
        block(256);  // the first block takes a step and always sends both values
        ProbeEditorView v = view();
        ASSERT_TRUE(v.hasPitchClass && v.hasCents);
        EXPECT_EQ(v.pitchClass, c.pitchClass);
        EXPECT_NEAR(v.cents, c.cents, 0.01f);
        EXPECT_TRUE(v.redraw);
        block(256);  // unchanged values are not sent again
        v = view();
        EXPECT_FALSE(v.hasPitchClass || v.hasCents);
    }
}

// Blocks of 512 frames at 44100 Hz last about 11.6 ms: the meter steps every 50 ms of audio,
// smooths while the nearest note stays, and starts afresh at a new note.
TEST_F(EditorFeed, MeterStepsEvery50msAndSmoothsWithinANote) {
    api().setPitch(69.0f);
    block(512);
    view();
    api().setPitch(69.4f);
    std::vector<int> stepsAt;
    std::vector<float> cents;
    for (int b = 0; b < 40; ++b) {
        block(512);
        ProbeEditorView v = view();
        if (v.hasCents) {
            stepsAt.push_back(b);
            cents.push_back(v.cents);
        }
    }
    ASSERT_GE(stepsAt.size(), 8u);
    for (size_t i = 1; i < stepsAt.size(); ++i) {
        EXPECT_GE(stepsAt[i] - stepsAt[i - 1], 4);
        EXPECT_LE(stepsAt[i] - stepsAt[i - 1], 5);
    }
    const float coefficient = 1.0f - std::pow(0.9f, 32000.0f / 44100.0f);
    EXPECT_NEAR(cents[0], 40.0f * coefficient, 0.01f);
    for (size_t i = 1; i < cents.size(); ++i) EXPECT_GT(cents[i], cents[i - 1]);
    EXPECT_LT(cents.back(), 40.0f);

    api().setPitch(69.6f);  // a new nearest note: -40 cents at once
    ProbeEditorView v{};
    for (int b = 0; b < 6 && !v.hasCents; ++b) {
        block(512);
        v = view();
    }
    ASSERT_TRUE(v.hasCents);
    EXPECT_NEAR(v.cents, -40.0f, 0.01f);
    EXPECT_EQ(v.pitchClass, 10);
}

TEST_F(EditorFeed, MidiNoteIsSentOnceAfterTheBlockThatChangedIt) {
    plugin->setPlain(5, 0, 0, 15);  // MIDI EFFECT
    block();
    view();
    plugin->sendEvents({midiEvent(10, 0x90, 60, 90, 25)});
    block();
    ProbeEditorView v = view();
    ASSERT_TRUE(v.hasMidiNote);
    EXPECT_EQ(v.midiNote, 60);
    plugin->sendEvents({midiEvent(10, 0x90, 60, 90)});
    block();
    EXPECT_FALSE(view().hasMidiNote);
    plugin->sendEvents({midiEvent(10, 0x90, 60, 90, -30)});
    block();
    v = view();
    ASSERT_TRUE(v.hasMidiNote);
    EXPECT_EQ(v.midiNote, 59);
    plugin->sendEvents({midiEvent(10, 0xB0, 126, 0)});
    block();
    v = view();
    ASSERT_TRUE(v.hasMidiNote);
    EXPECT_EQ(v.midiNote, -1);
}

TEST_F(EditorFeed, ParameterChangesAreMarkedForTheEditor) {
    plugin->set(0, 0.5f);
    plugin->set(33, 1.0f);
    ProbeEditorView v = view();
    EXPECT_EQ(v.changedParameters, (uint64_t{1} << 0) | (uint64_t{1} << 33));
    EXPECT_TRUE(v.redraw);
    plugin->dispatch(kEffSetProgram, 0, 1);
    EXPECT_EQ(view().changedParameters, (uint64_t{1} << 35) - 1);
}

TEST_F(Routing, WithoutAnEditorNothingIsPosted) {
    plugin->set(0, 0.5f);
    api().setPitch(69.2f);
    plugin->setPlain(5, 0, 0, 15);
    plugin->sendEvents({midiEvent(10, 0x90, 60, 90)});
    block(4096);
    ProbeEditorView v = api().takeEditorView(plugin->effect());
    EXPECT_EQ(v.changedParameters, 0u);
    EXPECT_FALSE(v.redraw || v.hasPitchClass || v.hasCents || v.hasMidiNote);
}

}  // namespace
