// The plug-in base and the VST 2 layer as a host sees them: the record, programs, texts, pins,
// capabilities, processing and events, the calls to the host, and the editor opcodes.
#include <gtest/gtest.h>

#include <string>

#include "tests/framework/host_fixture.h"

using namespace testplug;

namespace {

TEST(Entry, RefusesAHostThatAnswersVersionZero) {
    RecordingHost host;
    host.version = 0;
    EXPECT_EQ(entry(&RecordingHost::callback), nullptr);
    EXPECT_EQ(pluginsAlive.load(), 0);
    ASSERT_EQ(host.count(vst2::kHostVersion), 1);
    EXPECT_EQ(host.calls()[0].effect, nullptr);
}

TEST(Entry, FillsTheRecord) {
    Hosted h;
    const vst2::AEffect& e = *h.effect;
    EXPECT_EQ(e.magic, vst2::kEffectMagic);
    EXPECT_NE(e.dispatcher, nullptr);
    EXPECT_NE(e.process, nullptr);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_NE(e.setParameter, nullptr);
    EXPECT_NE(e.getParameter, nullptr);
    EXPECT_EQ(e.processDoubleReplacing, nullptr);
    EXPECT_EQ(e.numPrograms, 4);
    EXPECT_EQ(e.numParams, kNumRows);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.uniqueID, 0x54735031);
    EXPECT_EQ(e.flags, vst2::kEffectFlagCanMono | vst2::kEffectFlagCanReplacing);
    EXPECT_EQ(e.object, static_cast<vst2::AudioEffect*>(&h.plugin()));
    EXPECT_EQ(e.reserved1, 0);
    EXPECT_EQ(e.reserved2, 0);
    for (char c : e.future) EXPECT_EQ(c, 0);

    Hosted other(&entryOther);
    EXPECT_EQ(other.effect->flags, vst2::kEffectFlagIsSynth);
    EXPECT_EQ(other.effect->numInputs, 1);
    EXPECT_EQ(other.effect->numPrograms, 2);
}

TEST(Entry, CloseDeletesTheEffectAndItsEditor) {
    RecordingHost host;
    vst2::AEffect* e = entryWithEditor(&RecordingHost::callback);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pluginsAlive.load(), 1);
    EXPECT_EQ(editorsAlive.load(), 1);
    EXPECT_EQ(e->dispatcher(e, vst2::kEffClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(pluginsAlive.load(), 0);
    EXPECT_EQ(editorsAlive.load(), 0);
}

// ---- Programs -----------------------------------------------------------------------------------

TEST(Programs, StartAsInitWithDefaults) {
    Hosted h;
    for (int32_t p = 0; p < 4; ++p) {
        intptr_t r = 0;
        EXPECT_EQ(h.text(vst2::kEffGetProgramNameIndexed, p, vst2::kProgramNameSize, 0, &r), "Init");
        EXPECT_EQ(r, 1);
        h.dispatch(vst2::kEffSetProgram, 0, p);
        EXPECT_EQ(h.dispatch(vst2::kEffGetProgram), p);
        EXPECT_EQ(h.programName(), "Init");
        for (int32_t i = 0; i < kNumRows; ++i) EXPECT_EQ(h.get(i), kRows[i].defaultNormalized()) << i;
    }
    for (int32_t bad : {4, -1}) {
        intptr_t r = 1;
        EXPECT_EQ(h.text(vst2::kEffGetProgramNameIndexed, bad, vst2::kProgramNameSize, 0, &r), "");
        EXPECT_EQ(r, 0);
    }
}

TEST(Programs, EditsAreKeptPerProgram) {
    Hosted h;
    h.dispatch(vst2::kEffSetProgram, 0, 2);
    h.set(kAmount, 0.75f);
    h.dispatch(vst2::kEffSetProgram, 0, 3);
    EXPECT_EQ(h.get(kAmount), kRows[kAmount].defaultNormalized());

    h.plugin().clearLog();
    h.dispatch(vst2::kEffSetProgram, 0, 2);
    EXPECT_EQ(h.get(kAmount), 0.75f);
    // The derived setParameter sees every stored value again, index 0 first.
    ASSERT_EQ(h.plugin().setCalls, kNumRows);
    for (int32_t i = 0; i < kNumRows; ++i) {
        EXPECT_EQ(h.plugin().setIndex[i], i);
        EXPECT_EQ(h.plugin().setValue[i], h.get(i));
    }
}

TEST(Programs, CopyReproducesNameAndValues) {
    Hosted h;
    h.set(kMix, 0.125f);
    h.set(kGain, 0.3f);
    char name[] = "Lead vocal";
    h.dispatch(vst2::kEffSetProgramName, 0, 0, name);
    EXPECT_EQ(h.dispatch(vst2::kEffCopyProgram, 3), 1);
    EXPECT_EQ(h.dispatch(vst2::kEffCopyProgram, 0), 1);  // onto itself: unchanged
    EXPECT_EQ(h.programName(), "Lead vocal");

    h.dispatch(vst2::kEffSetProgram, 0, 3);
    EXPECT_EQ(h.programName(), "Lead vocal");
    for (int32_t i = 0; i < kNumRows; ++i) {
        const float expected = i == kMix ? 0.125f : i == kGain ? 0.3f
                                                               : kRows[i].defaultNormalized();
        EXPECT_EQ(h.get(i), expected) << i;
    }
    EXPECT_EQ(h.dispatch(vst2::kEffCopyProgram, 4), 0);
    EXPECT_EQ(h.dispatch(vst2::kEffCopyProgram, -1), 0);
    EXPECT_EQ(h.text(vst2::kEffGetProgramNameIndexed, 1, vst2::kProgramNameSize), "Init");
}

TEST(Programs, ValuesAreClamped) {
    Hosted h;
    h.set(kMix, 1.5f);
    EXPECT_EQ(h.get(kMix), 1.0f);
    h.set(kMix, -0.2f);
    EXPECT_EQ(h.get(kMix), 0.0f);
    EXPECT_EQ(h.get(-1), 0.0f);
    EXPECT_EQ(h.get(kNumRows), 0.0f);
}

// ---- Texts and identity --------------------------------------------------------------------------

TEST(Texts, NamesLabelsAndIdentity) {
    Hosted h;
    EXPECT_EQ(h.text(vst2::kEffGetParamName, kTuning, vst2::kParamTextSize), "Tuning");
    EXPECT_EQ(h.text(vst2::kEffGetParamLabel, kTuning, vst2::kParamTextSize), "Hz");
    EXPECT_EQ(h.text(vst2::kEffGetParamLabel, kMix, vst2::kParamTextSize), "");
    EXPECT_EQ(h.text(vst2::kEffGetEffectName, 0, vst2::kEffectNameSize), "TestPlug");
    EXPECT_EQ(h.text(vst2::kEffGetVendorString, 0, vst2::kVendorTextSize), "Test Vendor");
    EXPECT_EQ(h.text(vst2::kEffGetProductString, 0, vst2::kVendorTextSize), "Test Product");
    EXPECT_EQ(h.dispatch(vst2::kEffGetVendorVersion), 7);
    EXPECT_EQ(h.dispatch(vst2::kEffGetPlugCategory), vst2::kPlugCategoryEffect);
    EXPECT_EQ(h.dispatch(vst2::kEffGetVstVersion), 2200);
    void* chunk = &h;
    EXPECT_EQ(h.dispatch(vst2::kEffGetChunk, 0, 0, &chunk), 0);  // no chunks
    EXPECT_EQ(h.dispatch(vst2::kEffCanBeAutomated, kMode), 1);
}

// Texts longer than the host's buffer are cut to it and terminated.
TEST(Texts, CutToTheHostBuffers) {
    Hosted h(&entryOther);
    const std::string longName = kRows[kLong].name;
    const std::string longLabel = kRows[kLong].label;
    const std::string longText = kOtherDescriptor.effectName;
    EXPECT_EQ(h.text(vst2::kEffGetParamName, kLong, vst2::kParamTextSize), longName.substr(0, 31));
    EXPECT_EQ(h.text(vst2::kEffGetParamLabel, kLong, vst2::kParamTextSize), longLabel.substr(0, 31));
    EXPECT_EQ(h.text(vst2::kEffGetEffectName, 0, vst2::kEffectNameSize), longText.substr(0, 31));
    EXPECT_EQ(h.text(vst2::kEffGetVendorString, 0, vst2::kVendorTextSize), longText.substr(0, 63));
    EXPECT_EQ(h.text(vst2::kEffGetProductString, 0, vst2::kVendorTextSize), longText.substr(0, 63));

    char name[] = "A program name longer than twenty-four bytes";
    h.dispatch(vst2::kEffSetProgramName, 0, 0, name);
    EXPECT_EQ(h.programName(), std::string(name).substr(0, 23));
    EXPECT_EQ(h.text(vst2::kEffGetProgramNameIndexed, 0, vst2::kProgramNameSize), std::string(name).substr(0, 23));

    vst2::VstPinProperties pin{};
    ASSERT_EQ(h.dispatch(vst2::kEffGetInputProperties, 0, 0, &pin), 1);
    EXPECT_EQ(std::string(pin.label), (longText + " 1 In").substr(0, 63));
}

TEST(Pins, OnlyPinZeroIsDescribed) {
    struct Case {
        vst2::EntryProc entryProc;
        int32_t opcode;
        const char* label;
        int32_t flags;
    } cases[] = {
        {&entry, vst2::kEffGetInputProperties, "TestPlug 1 In", vst2::kPinIsActive | vst2::kPinIsStereo},
        {&entry, vst2::kEffGetOutputProperties, "TestPlug 1 Out", vst2::kPinIsActive | vst2::kPinIsStereo},
        {&entryOther, vst2::kEffGetInputProperties, nullptr, vst2::kPinIsActive},  // mono
        {&entryOther, vst2::kEffGetOutputProperties, nullptr, vst2::kPinIsActive},
    };
    for (const Case& c : cases) {
        Hosted h(c.entryProc);
        vst2::VstPinProperties pin;
        std::memset(&pin, 0x5A, sizeof pin);
        ASSERT_EQ(h.dispatch(c.opcode, 0, 0, &pin), 1);
        if (c.label != nullptr) {
            EXPECT_STREQ(pin.label, c.label);
        }
        EXPECT_EQ(pin.flags, c.flags);
        EXPECT_EQ(pin.arrangementType, 0x5A5A5A5A);  // the other members are not written
        EXPECT_EQ(pin.shortLabel[0], 0x5A);

        vst2::VstPinProperties untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        EXPECT_EQ(h.dispatch(c.opcode, 1, 0, &untouched), 0);
        EXPECT_EQ(h.dispatch(c.opcode, -1, 0, &untouched), 0);
        EXPECT_EQ(untouched.flags, 0x5A5A5A5A);
    }
}

TEST(CanDo, AnswersByFlagsAndChannels) {
    struct Case {
        const char* text;
        intptr_t main;   // kDescriptor: 2 in 2 out, channel insert, send
        intptr_t other;  // kOtherDescriptor: 1 in 1 out, sends and receives events
    } cases[] = {
        {"sendVstEvents", -1, 1},
        {"sendVstMidiEvent", -1, 1},
        {"receiveVstEvents", -1, 1},
        {"receiveVstMidiEvent", -1, 1},
        {"plugAsChannelInsert", 1, -1},
        {"plugAsSend", 1, -1},
        {"1in1out", -1, 1},
        {"1in2out", -1, -1},
        {"2in1out", -1, -1},
        {"2in2out", 1, -1},
        {"PlugAsSend", -1, -1},
        {"plugAsSend ", -1, -1},
        {"", -1, -1},
        {"bypass", -1, -1},
    };
    Hosted main;
    Hosted other(&entryOther);
    for (const Case& c : cases) {
        std::string text = c.text;
        text.push_back(0);
        EXPECT_EQ(main.dispatch(vst2::kEffCanDo, 0, 0, &text[0]), c.main) << c.text;
        EXPECT_EQ(other.dispatch(vst2::kEffCanDo, 0, 0, &text[0]), c.other) << c.text;
    }
}

// ---- Processing and events -------------------------------------------------------------------------

struct Buffers {
    float in[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1}};
    float out[2][8] = {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}};
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
};

TEST(Processing, ReplacingAndAccumulatingReachTheBlockRoutine) {
    Hosted h;
    Buffers b;
    h.effect->processReplacing(h.effect, b.ins, b.outs, 8);
    EXPECT_EQ(h.plugin().blocks, 1);
    EXPECT_TRUE(h.plugin().lastReplacing);
    EXPECT_EQ(b.out[0][3], 8.0f);
    h.effect->process(h.effect, b.ins, b.outs, 4);
    EXPECT_EQ(h.plugin().blocks, 2);
    EXPECT_FALSE(h.plugin().lastReplacing);
    EXPECT_EQ(h.plugin().lastFrames, 4);
    EXPECT_EQ(b.out[0][3], 16.0f);  // added
    EXPECT_EQ(b.out[0][4], 10.0f);  // beyond the block: untouched
    h.effect->processReplacing(h.effect, b.ins, b.outs, 0);
    EXPECT_EQ(h.plugin().lastFrames, 0);
}

TEST(Processing, EventsAreSeenByExactlyOneBlock) {
    for (bool replacing : {true, false}) {
        Hosted h;
        Buffers b;
        auto run = [&] {
            (replacing ? h.effect->processReplacing : h.effect->process)(h.effect, b.ins, b.outs, 8);
        };
        EventList list({EventList::midi(0, 0x90), EventList::sysex(1), EventList::midi(5, 0xB0)});
        EXPECT_EQ(h.dispatch(vst2::kEffProcessEvents, 0, 0, list.get()), 1);
        run();
        ASSERT_EQ(h.plugin().eventsSeen, 2);
        EXPECT_EQ(h.plugin().events[0].deltaFrames, 0);
        EXPECT_EQ(h.plugin().events[1].status, 0xB0);
        run();
        EXPECT_EQ(h.plugin().eventsSeen, 0);
        EXPECT_EQ(h.plugin().blocks, 2);
    }
}

TEST(Processing, ResumeAsksForMidiWhenTheDescriptorSaysSo) {
    Hosted h;
    Hosted other(&entryOther);
    h.dispatch(vst2::kEffMainsChanged, 0, 1);
    h.dispatch(vst2::kEffMainsChanged, 0, 0);
    h.dispatch(vst2::kEffMainsChanged, 0, 1);
    const auto wants = h.host.calls(vst2::kHostWantMidi);
    ASSERT_EQ(wants.size(), 2u);
    EXPECT_EQ(wants[0].value, 1);
    EXPECT_EQ(wants[0].effect, h.effect);
    other.dispatch(vst2::kEffMainsChanged, 0, 1);
    EXPECT_EQ(other.host.count(vst2::kHostWantMidi), 0);
}

TEST(Processing, SampleRateAndBlockSize) {
    Hosted h;
    EXPECT_EQ(h.plugin().getSampleRate(), 44100.0f);
    EXPECT_EQ(h.plugin().getBlockSize(), 1024);
    h.dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    h.dispatch(vst2::kEffSetBlockSize, 0, 512);
    EXPECT_EQ(h.plugin().getSampleRate(), 48000.0f);
    EXPECT_EQ(h.plugin().getBlockSize(), 512);
}

// ---- Calls to the host ------------------------------------------------------------------------------

TEST(HostCalls, AutomationIdleEditsAndVersion) {
    Hosted h;
    h.host.clear();
    h.plugin().clearLog();
    h.plugin().setParameterAutomated(kMix, 0.625f);
    EXPECT_EQ(h.get(kMix), 0.625f);
    EXPECT_EQ(h.plugin().setCalls, 1);  // through the plug-in's own setParameter
    h.plugin().masterIdle();
    EXPECT_TRUE(h.plugin().beginEdit(kMode));
    EXPECT_TRUE(h.plugin().endEdit(kMode));
    EXPECT_EQ(h.plugin().getMasterVersion(), 2400);

    const auto calls = h.host.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].opcode, vst2::kHostAutomate);
    EXPECT_EQ(calls[0].index, kMix);
    EXPECT_EQ(calls[0].opt, 0.625f);
    EXPECT_EQ(calls[0].effect, h.effect);
    EXPECT_EQ(calls[1].opcode, vst2::kHostIdle);
    EXPECT_EQ(calls[2].opcode, vst2::kHostBeginEdit);
    EXPECT_EQ(calls[2].index, kMode);
    EXPECT_EQ(calls[3].opcode, vst2::kHostEndEdit);
    EXPECT_EQ(calls[3].index, kMode);
    EXPECT_EQ(calls[4].opcode, vst2::kHostVersion);
}

// ---- Editor -------------------------------------------------------------------------------------------

TEST(Editor, OpcodesReachTheEditor) {
    Hosted h(&entryWithEditor);
    TestEditor& ed = *editorOf(h.effect);
    EXPECT_TRUE(h.effect->flags & vst2::kEffectFlagHasEditor);

    vst2::ERect* rect = nullptr;
    EXPECT_EQ(h.dispatch(vst2::kEffEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect, &ed.rect);
    int window = 0;
    EXPECT_EQ(h.dispatch(vst2::kEffEditOpen, 0, 0, &window), 1);
    EXPECT_EQ(ed.parent, &window);
    h.dispatch(vst2::kEffEditIdle);
    h.dispatch(vst2::kEffEditIdle);
    EXPECT_EQ(ed.idles, 2);
    h.dispatch(vst2::kEffSetEditKnobMode, 0, 2);
    EXPECT_EQ(ed.knobMode, 2);

    // Key opcodes: 1 when the editor used the key, 0 when it did not (the host keeps it).
    EXPECT_EQ(h.dispatch(vst2::kEffEditKeyDown, 'a', vst2::kVKeyNumpad1, nullptr, vst2::kModifierShift), 1);
    EXPECT_EQ(ed.lastKey.character, 'a');
    EXPECT_EQ(ed.lastKey.virt, vst2::kVKeyNumpad1);
    EXPECT_EQ(ed.lastKey.modifier, vst2::kModifierShift);
    EXPECT_EQ(h.dispatch(vst2::kEffEditKeyUp, 'a'), 1);  // answered 0 by the editor: still used
    EXPECT_EQ(h.dispatch(vst2::kEffEditKeyDown, 'b'), 0);
    EXPECT_EQ(h.dispatch(vst2::kEffEditKeyUp, 'b'), 0);

    h.dispatch(vst2::kEffEditClose);
    EXPECT_EQ(ed.closes, 1);
}

TEST(Editor, WithoutAnEditorTheOpcodesAnswerZero) {
    Hosted h;
    EXPECT_FALSE(h.effect->flags & vst2::kEffectFlagHasEditor);
    vst2::ERect* rect = reinterpret_cast<vst2::ERect*>(&h);
    EXPECT_EQ(h.dispatch(vst2::kEffEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    for (int32_t op : {vst2::kEffEditOpen, vst2::kEffEditClose, vst2::kEffEditIdle, vst2::kEffEditKeyDown,
                       vst2::kEffEditKeyUp, vst2::kEffSetEditKnobMode})
        EXPECT_EQ(h.dispatch(op, 'a', 1), 0) << op;
}

TEST(Editor, AnEditorDeletedFirstIsNotDeletedAgain) {
    Hosted h(&entryWithEditor);
    delete editorOf(h.effect);
    EXPECT_EQ(editorsAlive.load(), 0);
    EXPECT_EQ(h.plugin().getEditor(), nullptr);
    EXPECT_FALSE(h.effect->flags & vst2::kEffectFlagHasEditor);
}

}  // namespace
