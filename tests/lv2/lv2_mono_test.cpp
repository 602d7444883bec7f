// "Cantorix Mono", the bundle's plug-in for mono tracks: one audio input and one output, the
// same controls, outputs and UI as the stereo plug-in. Its input is the voice itself (not half
// of a left/right mix): at Ratio 0 the output is the input delayed at the same level, and at
// any setting it sounds as the stereo plug-in fed the voice on both inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../common/delay_match.h"
#include "../plugin/plugin_host.h"
#include "lv2_host.h"

namespace {

std::string symbolOf(const LilvPlugin* plugin, uint32_t index) {
    const LilvPort* p = lilv_plugin_get_port_by_index(plugin, index);
    return lilv_node_as_string(lilv_port_get_symbol(plugin, p));
}

TEST(Lv2Mono, SamePluginWithOneInputAndOneOutput) {
    Lv2World& w = Lv2World::get();
    const LilvPlugin* mono = w.plugin(kMonoUri);
    const LilvPlugin* stereo = w.plugin();
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(stereo, nullptr);
    LilvNode* name = lilv_plugin_get_name(mono);
    EXPECT_STREQ(lilv_node_as_string(name), "Cantorix Mono");
    lilv_node_free(name);

    LilvNode* audio = w.uri(LV2_CORE__AudioPort);
    LilvNode* input = w.uri(LV2_CORE__InputPort);
    LilvNode* output = w.uri(LV2_CORE__OutputPort);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(mono, audio, input, nullptr), 1u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(mono, audio, output, nullptr), 1u);
    EXPECT_EQ(symbolOf(mono, 0), "in");
    EXPECT_EQ(symbolOf(mono, 1), "out");
    // Everything after the audio ports is the stereo plug-in's, port for port.
    ASSERT_EQ(lilv_plugin_get_num_ports(mono) + 2, lilv_plugin_get_num_ports(stereo));
    for (uint32_t i = 2; i < lilv_plugin_get_num_ports(mono); ++i)
        EXPECT_EQ(symbolOf(mono, i), symbolOf(stereo, i + 2)) << i;
    lilv_node_free(audio);
    lilv_node_free(input);
    lilv_node_free(output);

    // Its own UI, of the same class and binary.
    LilvUIs* uis = lilv_plugin_get_uis(mono);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_EQ(std::string(lilv_node_as_uri(lilv_ui_get_uri(ui))), std::string(kMonoUri) + "#ui");
    LilvUIs* stereoUis = lilv_plugin_get_uis(stereo);
    const LilvUI* stereoUi = lilv_uis_get(stereoUis, lilv_uis_begin(stereoUis));
    EXPECT_TRUE(lilv_node_equals(lilv_ui_get_binary_uri(ui), lilv_ui_get_binary_uri(stereoUi)));
    lilv_uis_free(stereoUis);
    lilv_uis_free(uis);
}

TEST(Lv2Mono, AtRatioZeroTheOutputIsTheInputDelayedAtFullLevel) {
    const std::vector<float> input = voicedTone(220.0f, 44100);
    Lv2Instance mono(44100.0, 4096, kMonoUri);
    ASSERT_TRUE(mono.ok());
    mono.control("ratio") = 0.0f;
    const std::vector<float> out = mono.render(input, 512);
    const testsig::DelayMatch m = testsig::matchDelay(input, out, 2048, 8192);
    EXPECT_GT(m.lag, 0);
    EXPECT_LT(m.maxError, 1e-4) << "lag " << m.lag;
    EXPECT_NEAR(m.gain, 1.0, 1e-4);  // not 0.5: the voice is not mixed with a silent channel
}

// Bypassed (the host's lv2:enabled port at 0), the voice passes delayed by the reported delay at
// full level, as the stereo plug-in's inputs do.
TEST(Lv2Mono, BypassedItPassesTheVoiceDelayedAtFullLevel) {
    const std::vector<float> input = voicedTone(220.0f, 44100);
    Lv2Instance mono(44100.0, 4096, kMonoUri);
    ASSERT_TRUE(mono.ok());
    mono.control("enabled") = 0.0f;
    const std::vector<float> out = mono.render(input, 512);
    const testsig::DelayMatch m = testsig::matchDelay(input, out, 2048, 8192);
    EXPECT_EQ(float(m.lag), mono.control("latency"));
    EXPECT_LT(m.maxError, 1e-6);
    EXPECT_NEAR(m.gain, 1.0, 1e-6);
}

TEST(Lv2Mono, SoundsAsTheStereoPluginFedTheVoiceOnBothInputs) {
    const std::vector<float> input = voicedTone(247.0f, 44100);
    for (const float ratio : {0.0f, 100.0f}) {
        Lv2Instance mono(44100.0, 4096, kMonoUri);
        Lv2Instance stereo;
        for (Lv2Instance* fx : {&mono, &stereo}) {
            fx->control("ratio") = ratio;
            fx->control("scale1") = 4.0f;  // MAJOR
            fx->control("key") = 2.0f;     // D
        }
        const std::vector<float> a = mono.render(input, 300);
        const std::vector<float> b = stereo.render(input, 300);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << ratio;
    }
}

}  // namespace
