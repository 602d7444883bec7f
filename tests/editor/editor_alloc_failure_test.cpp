// Out of memory while the editor opens: whichever allocation of the open fails, the open answers
// 0 and throws nothing into the host, the plug-in goes on processing, and the editor opens once
// memory is back. This binary replaces operator new to fail the Nth allocation of the open.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "CORVANE_E.h"
#include "tests/common/recording_host.h"

// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> armed{false};
std::atomic<int> allowed{0};  // allocations that still succeed while armed
}  // namespace

void* operator new(std::size_t size) {
    if (armed.load() && allowed.fetch_sub(1) <= 0) throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

TEST(EditorAllocationFailure, ThePluginGoesOnWithoutItsEditor) {
    RecordingHost host;
    int failures = 0;
    for (int n = 0; n < 5000; ++n) {
        auto* plugin = new PitchCorrectorWithEditor(&RecordingHost::callback);
        AEffect* e = plugin->getAeffect();
        e->dispatcher(e, kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, kEffSetBlockSize, 0, 256, nullptr, 0.0f);
        e->dispatcher(e, kEffMainsChanged, 0, 1, nullptr, 0.0f);

        allowed = n;
        armed = true;
        const intptr_t opened = e->dispatcher(e, kEffEditOpen, 0, 0, nullptr, 0.0f);
        armed = false;
        if (opened == 1) {
            e->dispatcher(e, kEffEditClose, 0, 0, nullptr, 0.0f);
            e->dispatcher(e, kEffClose, 0, 0, nullptr, 0.0f);
            break;
        }
        ++failures;
        SCOPED_TRACE(n);
        e->dispatcher(e, kEffEditIdle, 0, 0, nullptr, 0.0f);
        EXPECT_TRUE(processesFinite(e));
        ASSERT_EQ(e->dispatcher(e, kEffEditOpen, 0, 0, nullptr, 0.0f), 1);
        e->dispatcher(e, kEffEditIdle, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, kEffEditClose, 0, 0, nullptr, 0.0f);
        EXPECT_TRUE(processesFinite(e));
        e->dispatcher(e, kEffClose, 0, 0, nullptr, 0.0f);
    }
    EXPECT_GT(failures, 30);  // the open allocates its frame, bitmaps and every control
}

}  // namespace
