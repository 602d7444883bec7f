// No C++ exception crosses the binary interface: an effect whose every operation throws is
// driven through its AEffect record, and each entry answers the interface's failure value.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/vst2/audioeffect.h"

namespace {

using namespace vst2;

intptr_t VST2_CALL quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == kHostVersion ? 2400 : 0;
}

class ThrowingEditor : public AEffEditor {
public:
    using AEffEditor::AEffEditor;
    bool getRect(ERect**) override { throw std::runtime_error("rect"); }
    bool open(void*) override {
        opened = true;
        throw std::bad_alloc();
    }
    void close() override { closed = true; }
    void idle() override { throw std::runtime_error("idle"); }
    bool opened = false, closed = false;
};

class ThrowingEffect : public AudioEffectX {
public:
    ThrowingEffect() : AudioEffectX(&quietHost, 1, 2) {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        throwingEditor = new ThrowingEditor(this);  // registers itself; owned by the effect
    }
    void setParameter(int32_t, float) override { throw std::runtime_error("set"); }
    float getParameter(int32_t) override { throw std::runtime_error("get"); }
    void process(float**, float**, int32_t) override { throw std::runtime_error("process"); }
    void processReplacing(float**, float**, int32_t) override { throw std::bad_alloc(); }
    void setSampleRate(float) override { throw std::runtime_error("rate"); }
    bool getEffectName(char*) override { throw std::runtime_error("name"); }
    ThrowingEditor* throwingEditor;
};

TEST(EntryExceptions, EveryEntryAnswersTheFailureValue) {
    auto* plugin = new ThrowingEffect();
    AEffect* e = plugin->getAeffect();
    char text[256] = "unchanged";
    EXPECT_EQ(e->dispatcher(e, kEffGetEffectName, 0, 0, text, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, kEffSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
    ERect* rect = nullptr;
    EXPECT_EQ(e->dispatcher(e, kEffEditGetRect, 0, 0, &rect, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, kEffEditIdle, 0, 0, nullptr, 0.0f), 0);
    e->setParameter(e, 0, 0.5f);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);

    float in[2][16], out[2][16];
    for (auto* channel : {in[0], in[1], out[0], out[1]}) std::fill(channel, channel + 16, 0.75f);
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    e->processReplacing(e, ins, outs, 16);  // a silent block
    for (int c = 0; c < 2; ++c)
        for (float x : out[c]) EXPECT_EQ(x, 0.0f);
    std::fill(out[0], out[0] + 16, 0.5f);
    e->process(e, ins, outs, 16);  // the accumulating call leaves the outputs as they were
    for (float x : out[0]) EXPECT_EQ(x, 0.5f);

    // An editor whose open fails is closed again; the open answers 0.
    EXPECT_EQ(e->dispatcher(e, kEffEditOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_TRUE(plugin->throwingEditor->opened);
    EXPECT_TRUE(plugin->throwingEditor->closed);
    EXPECT_EQ(e->dispatcher(e, kEffClose, 0, 0, nullptr, 0.0f), 1);
}

}  // namespace
