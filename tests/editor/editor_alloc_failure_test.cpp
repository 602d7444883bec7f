// Out of memory while the editor opens: whichever allocation of the open fails, the open answers
// 0, throws nothing into the host and leaves no half-built panel, the plug-in goes on processing,
// and the editor opens once memory is back. This binary replaces operator new to fail the Nth allocation of the open.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CORVANE_E.h"
#include "CORVANE_EDITOR.h"
#include "tests/common/counting_new.h"
#include "tests/common/recording_host.h"

namespace {

using namespace vst2;

bool processesFinite(AEffect* e) {
    std::vector<float> in(256), outL(256), outR(256);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * std::sin(0.05f * float(i));
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    e->processReplacing(e, ins, outs, 256);
    for (float x : outL)
        if (!std::isfinite(x)) return false;
    return true;
}

// Whether the editor's panel is built (headless, without a parent window, the open answers 0 even
// when it succeeds: no editor is shown to a host).
bool panelBuilt(PitchCorrectorWithEditor* plugin) {
    return static_cast<CorrectorEditor*>(plugin->getEditor())->getFrame() != nullptr;
}

TEST(EditorAllocationFailure, ThePluginGoesOnWithoutItsEditor) {
    RecordingHost host;
    int failures = 0;
    for (int n = 0; n < 5000; ++n) {
        auto* plugin = new PitchCorrectorWithEditor(&RecordingHost::callback);
        AEffect* e = plugin->getAeffect();
        e->dispatcher(e, kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, kEffSetBlockSize, 0, 256, nullptr, 0.0f);
        e->dispatcher(e, kEffMainsChanged, 0, 1, nullptr, 0.0f);

        countingnew::allowed = n;
        countingnew::failing = true;
        const intptr_t opened = e->dispatcher(e, kEffEditOpen, 0, 0, nullptr, 0.0f);
        countingnew::failing = false;
        if (panelBuilt(plugin)) {
            e->dispatcher(e, kEffEditClose, 0, 0, nullptr, 0.0f);
            e->dispatcher(e, kEffClose, 0, 0, nullptr, 0.0f);
            break;
        }
        ++failures;
        SCOPED_TRACE(n);
        EXPECT_EQ(opened, 0);
        e->dispatcher(e, kEffEditIdle, 0, 0, nullptr, 0.0f);
        EXPECT_TRUE(processesFinite(e));
        e->dispatcher(e, kEffEditOpen, 0, 0, nullptr, 0.0f);
        ASSERT_TRUE(panelBuilt(plugin));
        e->dispatcher(e, kEffEditIdle, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, kEffEditClose, 0, 0, nullptr, 0.0f);
        EXPECT_TRUE(processesFinite(e));
        e->dispatcher(e, kEffClose, 0, 0, nullptr, 0.0f);
    }
    EXPECT_GT(failures, 30);  // the open allocates its frame, bitmaps and every control
}

}  // namespace
