// Hosts that misbehave: every argument a host passes is outside input. Out-of-range indices and
// program numbers are ignored, buffers and texts are bounded, null pointers answer 0, non-finite
// values are ignored, and broken processing calls run nothing. Run under the address and
// undefined-behaviour sanitizers, these also show that nothing reads or writes out of bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "tests/framework/host_fixture.h"

using namespace testplug;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

TEST(HostMisuse, NullBuffersAnswerZero) {
    Hosted h(&entryWithEditor);
    for (int32_t op : {vst2::kEffSetProgramName, vst2::kEffGetProgramName, vst2::kEffGetParamLabel,
                       vst2::kEffGetParamDisplay, vst2::kEffGetParamName, vst2::kEffEditGetRect,
                       vst2::kEffGetChunk, vst2::kEffGetProgramNameIndexed, vst2::kEffGetInputProperties,
                       vst2::kEffGetOutputProperties, vst2::kEffGetEffectName, vst2::kEffGetVendorString,
                       vst2::kEffGetProductString, vst2::kEffCanDo})
        EXPECT_EQ(h.dispatch(op, 0, 0, nullptr), 0) << op;
    EXPECT_EQ(h.programName(), "Init");
}

TEST(HostMisuse, UnknownOpcodesAnswerZero) {
    Hosted h;
    for (int32_t op : {-1, 9, 16, 22, 24, 62, 1000, kMin32, kMax32}) EXPECT_EQ(h.dispatch(op, 1, 1), 0) << op;
}

TEST(HostMisuse, ParameterIndicesOutOfRange) {
    Hosted h;
    h.plugin().clearLog();
    for (int32_t i : {int32_t{-1}, int32_t{kNumRows}, kMin32, kMax32}) {
        h.set(i, 0.5f);
        EXPECT_EQ(h.get(i), 0.0f);
        intptr_t r = 1;
        for (int32_t op : {vst2::kEffGetParamLabel, vst2::kEffGetParamDisplay, vst2::kEffGetParamName}) {
            EXPECT_EQ(h.text(op, i, vst2::kParamTextSize, 0, &r), "") << op << " " << i;
            EXPECT_EQ(r, 0);
        }
        EXPECT_EQ(h.dispatch(vst2::kEffCanBeAutomated, i), 0);
        h.plugin().setParameterAutomated(i, 0.5f);
    }
    EXPECT_EQ(h.plugin().setCalls, 0);  // the plug-in's setParameter never saw them
    EXPECT_EQ(h.host.count(vst2::kHostAutomate), 0);
    // Direct calls are guarded too.
    h.plugin().PluginBase::setParameter(kNumRows, 1.0f);
    EXPECT_EQ(h.plugin().PluginBase::getParameter(-1), 0.0f);
}

// A non-finite value (a damaged session, a faulty host) names no setting: ignored, the current
// value stays, through the record, directly, and from the editor's automation call.
TEST(HostMisuse, NonFiniteValuesAreIgnored) {
    Hosted h;
    for (float v : {kNaN, kInf, -kInf}) {
        h.set(kMix, 0.5f);
        h.set(kMix, v);
        EXPECT_EQ(h.get(kMix), 0.5f);
        h.plugin().setParameter(kAmount, 0.25f);
        h.plugin().setParameter(kAmount, v);  // not through the record
        EXPECT_EQ(h.get(kAmount), 0.25f);
    }
    h.plugin().setParameterAutomated(kMix, kNaN);
    EXPECT_TRUE(h.host.calls(vst2::kHostAutomate).empty());
    EXPECT_EQ(h.get(kMix), 0.5f);
}

TEST(HostMisuse, ProgramNumbersOutOfRange) {
    Hosted h;
    h.dispatch(vst2::kEffSetProgram, 0, 1);
    h.plugin().clearLog();
    for (intptr_t p : {intptr_t{-1}, intptr_t{4}, intptr_t{kMin32}, intptr_t{kMax32}, INTPTR_MAX, INTPTR_MIN})
        h.dispatch(vst2::kEffSetProgram, 0, p);
    EXPECT_EQ(h.dispatch(vst2::kEffGetProgram), 1);
    EXPECT_EQ(h.plugin().setCalls, 0);
    h.plugin().setProgram(9);  // direct calls are guarded too
    EXPECT_EQ(h.dispatch(vst2::kEffGetProgram), 1);
    for (int32_t p : {4, -1, kMin32, kMax32}) {
        EXPECT_EQ(h.dispatch(vst2::kEffCopyProgram, p), 0);
        EXPECT_EQ(h.text(vst2::kEffGetProgramNameIndexed, p, vst2::kProgramNameSize, kMax32), "");
    }
}

// Host texts are read only up to their bound: these have no terminator within their heap block,
// so reading one byte more would be caught by the address sanitizer.
TEST(HostMisuse, UnterminatedHostTexts) {
    Hosted h;
    std::unique_ptr<char[]> name(new char[vst2::kProgramNameSize]);
    std::memset(name.get(), 'n', vst2::kProgramNameSize);
    EXPECT_EQ(h.dispatch(vst2::kEffSetProgramName, 0, 0, name.get()), 1);
    EXPECT_EQ(h.programName(), std::string(vst2::kProgramNameSize - 1, 'n'));

    std::unique_ptr<char[]> text(new char[vst2::kCanDoTextSize]);
    std::memset(text.get(), 'c', vst2::kCanDoTextSize);
    EXPECT_EQ(h.dispatch(vst2::kEffCanDo, 0, 0, text.get()), -1);
    // A known text followed by garbage within the bound is not that text.
    std::memcpy(text.get(), "2in2out", 7);
    EXPECT_EQ(h.dispatch(vst2::kEffCanDo, 0, 0, text.get()), -1);
    text[7] = 0;
    EXPECT_EQ(h.dispatch(vst2::kEffCanDo, 0, 0, text.get()), 1);
}

TEST(HostMisuse, BrokenEventLists) {
    Hosted h;
    float in[2][4] = {}, out[2][4] = {};
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};

    EXPECT_EQ(h.dispatch(vst2::kEffProcessEvents, 0, 0, nullptr), 1);
    h.effect->processReplacing(h.effect, ins, outs, 4);
    EXPECT_EQ(h.plugin().eventsSeen, 0);

    EventList negative({EventList::midi(0, 0x90)});
    negative.setCount(-1);
    h.dispatch(vst2::kEffProcessEvents, 0, 0, negative.get());
    h.effect->processReplacing(h.effect, ins, outs, 4);
    EXPECT_EQ(h.plugin().eventsSeen, 0);

    EventList holes({EventList::midi(0, 0x90), EventList::midi(1, 0x91), EventList::sysex(2)});
    holes.setNull(0);
    h.dispatch(vst2::kEffProcessEvents, 0, 0, holes.get());
    h.effect->processReplacing(h.effect, ins, outs, 4);
    ASSERT_EQ(h.plugin().eventsSeen, 1);
    EXPECT_EQ(h.plugin().events[0].status, 0x91);
}

// A processing call with missing buffers or a negative length runs no block; its events go with it.
TEST(HostMisuse, BrokenProcessingCalls) {
    Hosted h;
    float in[4] = {}, out[4] = {};
    float* one[2] = {in, nullptr};
    float* outs[2] = {out, out};
    float* ins[2] = {in, in};
    struct Call {
        float** inputs;
        float** outputs;
        int32_t frames;
    } calls[] = {{nullptr, outs, 4}, {ins, nullptr, 4}, {one, outs, 4}, {ins, one, 4}, {ins, outs, -1}, {ins, outs, kMin32}};
    for (const Call& c : calls) {
        EventList list({EventList::midi(0, 0x90)});
        h.dispatch(vst2::kEffProcessEvents, 0, 0, list.get());
        h.effect->processReplacing(h.effect, c.inputs, c.outputs, c.frames);
        h.effect->process(h.effect, c.inputs, c.outputs, c.frames);
    }
    EXPECT_EQ(h.plugin().blocks, 0);
    h.effect->processReplacing(h.effect, ins, outs, 4);
    EXPECT_EQ(h.plugin().blocks, 1);
    EXPECT_EQ(h.plugin().eventsSeen, 0);
}

TEST(HostMisuse, SettingsOutsideTheirRange) {
    Hosted h;
    for (float rate : {0.0f, -44100.0f, kNaN, kInf}) h.dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(h.plugin().getSampleRate(), 44100.0f);
    for (intptr_t size : {intptr_t{0}, intptr_t{-512}, INTPTR_MIN}) h.dispatch(vst2::kEffSetBlockSize, 0, size);
    if (sizeof(intptr_t) > 4) h.dispatch(vst2::kEffSetBlockSize, 0, static_cast<intptr_t>(INT64_C(1) << 40));
    EXPECT_EQ(h.plugin().getBlockSize(), 1024);
}

// Key and knob-mode arguments that do not fit their fields are taken as 0, never converted with
// undefined results.
TEST(HostMisuse, KeyArgumentsOutOfRange) {
    Hosted h(&entryWithEditor);
    TestEditor& ed = *editorOf(h.effect);
    for (float modifiers : {kNaN, kInf, -1.0f, 1e30f, 256.0f}) {
        EXPECT_EQ(h.dispatch(vst2::kEffEditKeyDown, 'a', INTPTR_MAX, nullptr, modifiers), 1);
        EXPECT_EQ(ed.lastKey.virt, 0);
        EXPECT_EQ(ed.lastKey.modifier, 0);
        EXPECT_EQ(h.dispatch(vst2::kEffEditKeyUp, kMin32, -1, nullptr, modifiers), 0);
    }
    h.dispatch(vst2::kEffSetEditKnobMode, 0, INTPTR_MIN);
    EXPECT_EQ(ed.knobMode, kMin32);
}

}  // namespace
