// The format's two threads at once (label stress: run under ThreadSanitizer): the audio thread
// processes with automation while the main thread loads and saves state, reads values and texts;
// then the last state loaded is what the plug-in holds and sounds with.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/clap/clap_host.h"

namespace {

TEST(ClapThreads, StateAndValuesOnTheMainThreadWhileTheAudioThreadProcesses) {
    claptest::ClapModule module;
    ASSERT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
    claptest::TestHost host;
    ASSERT_TRUE(host.create(module));
    const clap::Plugin* p = host.plugin();
    const auto* params = host.extension<clap::PluginParams>(clap::kExtParams);
    const auto* state = host.extension<clap::PluginState>(clap::kExtState);

    // Two states to alternate: Ratio 20 and Key E, and Ratio 90 and Key A.
    claptest::MemoryStream states[2];
    for (int s = 0; s < 2; ++s) {
        claptest::InputList values;
        values.addParam(0, 0, s == 0 ? 20 : 90);
        values.addParam(0, 7, s == 0 ? 4 : 9);
        params->flush(p, values.list(), nullptr);
        ASSERT_TRUE(state->save(p, states[s].output()));
    }
    ASSERT_TRUE(p->activate(p, 44100.0, 1, 256));

    std::atomic<bool> done{false};
    std::thread audio([&] {
        p->startProcessing(p);
        std::vector<float> l(256), r(256), ol(256), orr(256);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        claptest::InputList automation;
        automation.addParam(100, 2, 50);  // Smoothing, untouched by the states
        claptest::OutputList events;
        for (int b = 0; !done.load() || b < 200; ++b) {
            for (int i = 0; i < 256; ++i) l[size_t(i)] = r[size_t(i)] = 0.3f * std::sin(0.05f * float(b * 256 + i));
            host.process(in, 2, out, 2, 256, automation, events);
        }
        p->stopProcessing(p);
    });
    for (int k = 0; k < 300; ++k) {
        ASSERT_TRUE(state->load(p, states[k % 2].input()));
        double v = 0;
        params->getValue(p, uint32_t(k % 35), &v);
        char text[32];
        params->valueToText(p, uint32_t(k % 35), v, text, sizeof text);
        claptest::MemoryStream saved;
        state->save(p, saved.output());
    }
    done.store(true);
    audio.join();
    double ratio = 0, key = 0;
    ASSERT_TRUE(params->getValue(p, 0, &ratio));
    ASSERT_TRUE(params->getValue(p, 7, &key));
    EXPECT_EQ(ratio, 90);  // the last load was states[1]
    EXPECT_EQ(key, 9);
    p->deactivate(p);
}

}  // namespace
