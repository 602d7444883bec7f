// cantorix against the plug-in tests' own harness, an independent host: the file cantorix
// renders through Cantorix.so holds exactly what the harness renders from the same input with
// the same parameter values.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>

#include "tests/host/host_test_util.h"
#include "tests/plugin/plugin_host.h"
#include "tools/media/audio_file.h"
#include "tools/analysis/voice_synth.h"

using cantorix::tools::AudioData;
using cantorix::tools::readAudioFile;
using cantorix::tools::writeAudioFile;

TEST(HostVsHarness, RenderedFileEqualsTheHarnessRender) {
    const std::string d = hosttest::scratch("vs-harness");
    const int rate = 44100, block = 256;
    std::vector<float> voice =
        cantorix::tools::synthesizeVoice(cantorix::tools::demoPhrase(7, ((0xAB5 << 7) | (0xAB5 >> 5)) & 0xFFF), rate);
    voice.resize(static_cast<size_t>(1.5 * rate));
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate}, {voice});
    const auto res = hosttest::runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", CANTORIX_SO, "--block",
                                            std::to_string(block), "--set", "Scale#1=MAJOR", "--set", "Key=G", "--set",
                                            "Ratio=70", "--set", "Smoothing=40", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    ASSERT_EQ(out.channels.size(), 1u);

    PluginInstance harness(PluginLibrary::load(CANTORIX_SO), static_cast<float>(rate), block);
    harness.setPlain(5, 4, 0, 15);    // Scale#1 = MAJOR
    harness.setPlain(7, 7, 0, 11);    // Key = G
    harness.setPlain(0, 70, 0, 100);  // Ratio = 70
    harness.setPlain(2, 40, 0, 100);  // Smoothing = 40
    const std::vector<float> expected = harness.render(voice, block);
    ASSERT_EQ(out.channels[0].size(), expected.size());
    size_t differ = 0;
    for (size_t i = 0; i < expected.size(); ++i) differ += out.channels[0][i] != expected[i];
    EXPECT_EQ(differ, 0u);
}
