// Fixture for tests that observe the engine side of the plug-in through the probe binary.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_host.h"
#include "probe_api.h"

// One engine call as the tests compare it: "process 100", "ratio 50", "reset", "rate 48000".
std::string describe(const ProbeCall& c);

class ProbeTest : public ::testing::Test {
protected:
    static PluginLibrary& library() { return PluginLibrary::load(CANTORIX_PROBE); }
    static const ProbeApi& api() {
        static const ProbeApi* a =
            reinterpret_cast<const ProbeApi* (*)()>(library().symbol("cantorixProbeApi"))();
        return *a;
    }

    void SetUp() override {
        api().setLogging(1);
        api().setPitch(0.0f);
        api().clear();
        plugin.reset(new PluginInstance(library()));
    }
    void TearDown() override { plugin.reset(); }

    // One block of `frames` frames of a constant signal.
    void block(int frames = 64) {
        std::vector<float> l(size_t(std::max(frames, 1)), 0.1f), r(l), oL(l.size()), oR(l.size());
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {oL.data(), oR.data()};
        plugin->process(in, out, frames);
    }
    // The engine calls since the last take, described.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (int i = 0; i < api().callCount(); ++i) out.push_back(describe(*api().call(i)));
        api().clear();
        return out;
    }
    // Engine calls other than process, since the last take.
    std::vector<std::string> takeSettings() {
        std::vector<std::string> out;
        for (const std::string& s : take())
            if (s.rfind("process", 0) != 0) out.push_back(s);
        return out;
    }
    float last(const char* name) {
        float v = -12345.0f;
        EXPECT_TRUE(api().lastValue(name, &v)) << name << " never reached the engine";
        return v;
    }

    std::unique_ptr<PluginInstance> plugin;
};
