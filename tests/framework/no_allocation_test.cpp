// After construction the plug-in allocates nothing: this binary counts every operator new while
// a host drives processing, parameters, programs, names, texts, pins and capabilities.
#include <gtest/gtest.h>

#include "tests/common/counting_new.h"
#include "tests/framework/host_fixture.h"

namespace {

using countingnew::allocations;
using countingnew::counting;
using namespace testplug;

TEST(NoAllocation, AfterConstruction) {
    Hosted h(&entryWithEditor);
    vst2::AEffect* e = h.effect;
    EventList list({EventList::midi(0, 0x90), EventList::sysex(3), EventList::midi(7, 0x80)});
    float in[2][32] = {}, out[2][32] = {};
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    char text[vst2::kScratchTextSize];
    char name[] = "A new name";
    char canDo[] = "plugAsSend";
    vst2::VstPinProperties pin{};
    vst2::ERect* rect = nullptr;

    allocations = 0;  // counted from here
    for (int round = 0; round < 3; ++round) {
        e->dispatcher(e, vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);
        e->dispatcher(e, vst2::kEffProcessEvents, 0, 0, list.get(), 0.0f);
        e->processReplacing(e, ins, outs, 32);
        e->process(e, ins, outs, 32);
        for (int32_t i = 0; i < kNumRows; ++i) {
            e->setParameter(e, i, 0.3f);
            (void)e->getParameter(e, i);
            e->dispatcher(e, vst2::kEffGetParamDisplay, i, 0, text, 0.0f);
            e->dispatcher(e, vst2::kEffGetParamName, i, 0, text, 0.0f);
            e->dispatcher(e, vst2::kEffGetParamLabel, i, 0, text, 0.0f);
        }
        e->dispatcher(e, vst2::kEffSetProgram, 0, round, nullptr, 0.0f);
        e->dispatcher(e, vst2::kEffSetProgramName, 0, 0, name, 0.0f);
        e->dispatcher(e, vst2::kEffGetProgramName, 0, 0, text, 0.0f);
        e->dispatcher(e, vst2::kEffGetProgramNameIndexed, 2, 0, text, 0.0f);
        e->dispatcher(e, vst2::kEffCopyProgram, 3, 0, nullptr, 0.0f);
        e->dispatcher(e, vst2::kEffCanDo, 0, 0, canDo, 0.0f);
        e->dispatcher(e, vst2::kEffGetInputProperties, 0, 0, &pin, 0.0f);
        e->dispatcher(e, vst2::kEffGetEffectName, 0, 0, text, 0.0f);
        e->dispatcher(e, vst2::kEffEditGetRect, 0, 0, &rect, 0.0f);
        e->dispatcher(e, vst2::kEffEditIdle, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, vst2::kEffEditKeyDown, 'a', 0, nullptr, 0.0f);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
