// Cantorix.clap's port layouts (audio-ports-config): stereo in and out, mono in and out, mono in
// and stereo out. A mono input is the voice at full level, and every layout sounds as the stereo
// plug-in fed the voice on both inputs, sample for sample.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/clap/clap_host.h"
#include "tests/common/delay_match.h"
#include "tests/common/signals.h"

using namespace claptest;

namespace {

struct Layout {
    clap::Id id;
    uint32_t in, out;
};
constexpr Layout kLayouts[] = {{0, 2, 2}, {1, 1, 1}, {2, 1, 2}};

// The voice through layout `l` at Ratio `ratio` (plain %), in blocks of 256; the output
// channels one after the other.
std::vector<float> render(const Layout& l, double ratio, const std::vector<float>& voice) {
    ClapModule module;
    TestHost host;
    EXPECT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
    EXPECT_TRUE(host.create(module));
    const clap::Plugin* plugin = host.plugin();
    const auto* config = host.extension<clap::PluginAudioPortsConfig>(clap::kExtAudioPortsConfig);
    const auto* ports = host.extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
    EXPECT_TRUE(config != nullptr && ports != nullptr);
    if (config == nullptr || ports == nullptr) return {};
    EXPECT_TRUE(config->select(plugin, l.id));
    clap::AudioPortInfo info{};
    EXPECT_TRUE(ports->get(plugin, 0, true, &info));
    EXPECT_EQ(info.channelCount, l.in);
    EXPECT_STREQ(info.portType, l.in == 1 ? clap::kPortMono : clap::kPortStereo);
    EXPECT_TRUE(ports->get(plugin, 0, false, &info));
    EXPECT_EQ(info.channelCount, l.out);
    EXPECT_TRUE(plugin->activate(plugin, 44100.0, 1, 256));
    EXPECT_FALSE(config->select(plugin, 0)) << "selected while active";
    EXPECT_TRUE(plugin->startProcessing(plugin));

    const size_t n = voice.size();
    std::vector<float> out(n * l.out);
    for (size_t pos = 0; pos < n; pos += 256) {
        const auto frames = uint32_t(std::min<size_t>(256, n - pos));
        float* ins[2] = {const_cast<float*>(&voice[pos]), const_cast<float*>(&voice[pos])};
        float* outs[2] = {&out[pos], l.out > 1 ? &out[n + pos] : nullptr};
        InputList events;
        if (pos == 0) events.addParam(0, 0, ratio);
        OutputList outEvents;
        EXPECT_EQ(host.process(ins, l.in, outs, l.out, frames, events, outEvents),
                  clap::kProcessContinue);
    }
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    return out;
}

TEST(ClapLayout, MonoLayoutsPassTheVoiceAtFullLevel) {
    const std::vector<float> voice = testsig::voicedTone(220.0, 44100);
    for (const double ratio : {0.0, 100.0}) {
        const std::vector<float> stereo = render(kLayouts[0], ratio, voice);
        ASSERT_EQ(stereo.size(), voice.size() * 2);
        for (const Layout& l : kLayouts) {
            const std::vector<float> out = render(l, ratio, voice);
            ASSERT_EQ(out.size(), voice.size() * l.out);
            for (uint32_t c = 0; c < l.out; ++c)
                EXPECT_EQ(std::memcmp(&out[c * voice.size()], stereo.data(),
                                      voice.size() * sizeof(float)),
                          0)
                    << "layout " << l.id << " channel " << c << " ratio " << ratio;
            if (ratio == 0.0) {
                const testsig::DelayMatch m = testsig::matchDelay(
                    voice, std::vector<float>(out.begin(), out.begin() + long(voice.size())), 2048,
                    8192);
                EXPECT_LT(m.maxError, 1e-4) << "layout " << l.id << " lag " << m.lag;
                EXPECT_NEAR(m.gain, 1.0, 1e-4) << "layout " << l.id;
            }
        }
    }
}

TEST(ClapLayout, ThreeNamedConfigurations) {
    ClapModule module;
    TestHost host;
    ASSERT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
    ASSERT_TRUE(host.create(module));
    const auto* config = host.extension<clap::PluginAudioPortsConfig>(clap::kExtAudioPortsConfig);
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->count(host.plugin()), 3u);
    const char* names[] = {"Stereo", "Mono", "Mono in, stereo out"};
    for (uint32_t i = 0; i < 3; ++i) {
        clap::AudioPortsConfig c{};
        ASSERT_TRUE(config->get(host.plugin(), i, &c));
        EXPECT_EQ(c.id, i);
        EXPECT_STREQ(c.name, names[i]);
        EXPECT_EQ(c.mainInputChannelCount, kLayouts[i].in);
        EXPECT_EQ(c.mainOutputChannelCount, kLayouts[i].out);
    }
    clap::AudioPortsConfig c{};
    EXPECT_FALSE(config->get(host.plugin(), 3, &c));
    EXPECT_FALSE(config->select(host.plugin(), 3));
}

}  // namespace
