// Rendering through real plug-in binaries: what cantorix writes is what the same plug-in gives
// when driven directly through the loader, block by block with the same settings and events.
//   - a third-party VST 2 effect from Debian (DISTRHO's 3 Band EQ, package dpf-plugins-vst)
//   - the built Cantorix.so: with a scale, with MIDI notes, and the demo from end to end
// Tests whose plug-in is not present skip.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdio>

#include "tests/host/host_test_util.h"
#include "tests/host/smf_builder.h"
#include "tools/media/audio_file.h"
#include "tools/host/event_list.h"
#include "tools/media/midi_file.h"
#include "tools/host/param_values.h"
#include "tools/analysis/voice_synth.h"

using namespace cantorix;
using namespace cantorix::tools;
using hosttest::runCantorix;

namespace {

// Found by the build (cmake/third_party_plugins.cmake); NOTFOUND when it is not installed.
const char* const kThirdParty = CANTORIX_THIRD_PARTY_VST2;

// Drives `path` over planar `input` exactly as a host would, without files.
std::vector<std::vector<float>> renderDirect(const std::string& path, const std::vector<std::string>& settings,
                                             const std::vector<std::vector<float>>& input, int rate, int block,
                                             const std::vector<TimedMidi>& midi = {}) {
    auto module = host::PluginModule::load(path);
    auto plugin = host::PluginInstance::create(*module);
    for (const std::string& s : settings) applySetting(*plugin, s);
    plugin->setSampleRate(static_cast<float>(rate));
    plugin->setBlockSize(block);
    plugin->resume();
    const size_t frames = input[0].size();
    const int ins = plugin->numInputs(), outs = plugin->numOutputs();
    std::vector<std::vector<float>> in(ins, std::vector<float>(block)), out(outs, std::vector<float>(block));
    std::vector<float*> ip, op;
    for (auto& b : in) ip.push_back(b.data());
    for (auto& b : out) op.push_back(b.data());
    std::vector<std::vector<float>> result(input.size(), std::vector<float>());
    host::EventList events;
    size_t next = 0;
    for (size_t start = 0; start < frames; start += block) {
        const int n = static_cast<int>(std::min<size_t>(block, frames - start));
        for (int c = 0; c < ins; ++c) {
            const auto& src = input[input.size() == 1 ? 0 : c];
            std::copy(src.begin() + start, src.begin() + start + n, in[c].begin());
        }
        events.clear();
        while (next < midi.size() && midi[next].frame < static_cast<int64_t>(start + n)) {
            const TimedMidi& m = midi[next++];
            events.addMidi(static_cast<int32_t>(m.frame - start), m.status, m.data1, m.data2);
        }
        if (!events.empty()) plugin->processEvents(events.list());
        plugin->process(ip.data(), op.data(), n);
        for (size_t c = 0; c < result.size(); ++c) result[c].insert(result[c].end(), out[c].begin(), out[c].begin() + n);
    }
    return result;
}

std::vector<std::string> withSets(std::vector<std::string> args, const std::vector<std::string>& sets) {
    for (const std::string& s : sets) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

void expectSameAudio(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t c = 0; c < a.size(); ++c) {
        ASSERT_EQ(a[c].size(), b[c].size());
        size_t differ = 0;
        for (size_t i = 0; i < a[c].size(); ++i) differ += a[c][i] != b[c][i];
        EXPECT_EQ(differ, 0u) << "channel " << c;
    }
}

std::vector<float> demoVoice(int rate, double seconds) {
    std::vector<float> v = synthesizeVoice(demoPhrase(2, ((0xAB5 << 2) | (0xAB5 >> 10)) & 0xFFF), rate);
    v.resize(static_cast<size_t>(seconds * rate));
    return v;
}

}  // namespace

TEST(RenderPlugins, ThirdPartyEffectFromDebian) {
    if (!std::filesystem::exists(kThirdParty)) GTEST_SKIP() << kThirdParty << " is not installed (dpf-plugins-vst)";
    const std::string d = hosttest::scratch("third-party");
    const int rate = 44100;
    std::vector<float> l(rate / 2), r(rate / 2);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = 0.3f * std::sin(2 * M_PI * 200 * i / rate) + 0.1f * std::sin(2 * M_PI * 5000 * i / rate);
        r[i] = 0.2f * std::sin(2 * M_PI * 900 * i / rate);
    }
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate}, {l, r});
    const std::vector<std::string> sets = {"Master=-6", "High=-24", "Low-Mid Freq=300 Hz"};
    const auto res = runCantorix(withSets({"render", d + "/in.wav", d + "/out.wav", "--plugin", kThirdParty,
                                           "--block", "300", "--quiet"},
                                          sets));
    ASSERT_EQ(res.status, 0) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    expectSameAudio(out.channels, renderDirect(kThirdParty, sets, {l, r}, rate, 300));
    // Master -6 dB halves the 900 Hz tone; High -24 dB removes most of the 5 kHz one.
    double inR = 0, outR = 0;
    for (size_t i = rate / 10; i < r.size(); ++i) {
        inR += r[i] * r[i];
        outR += out.channels[1][i] * out.channels[1][i];
    }
    EXPECT_NEAR(std::sqrt(outR / inR), 0.5, 0.08);  // near the crossovers, so not exactly
}

TEST(RenderPlugins, CantorixRendersWhatItsLoaderRenders) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << hosttest::cantorixSo() << " is not built yet";
    const std::string d = hosttest::scratch("cantorix-render");
    const int rate = 44100;
    const std::vector<float> voice = demoVoice(rate, 2.0);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate}, {voice});
    const std::vector<std::string> sets = {"Scale#1=MAJOR", "Key=D", "Ratio=80"};
    const auto res = runCantorix(withSets({"render", d + "/in.wav", d + "/out.wav", "--plugin", hosttest::cantorixSo(),
                                           "--block", "256", "--quiet"},
                                          sets));
    ASSERT_EQ(res.status, 0) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    expectSameAudio(out.channels, renderDirect(hosttest::cantorixSo(), sets, {voice}, rate, 256));
    double diff = 0;
    for (size_t i = 0; i < voice.size(); ++i) diff += std::fabs(out.channels[0][i] - voice[i]);
    EXPECT_GT(diff, 1.0) << "the plug-in changed the voice";
}

TEST(RenderPlugins, CantorixFollowsMidiNotesAtTheirFrames) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << hosttest::cantorixSo() << " is not built yet";
    const std::string d = hosttest::scratch("cantorix-midi");
    const int rate = 48000;
    const std::vector<float> voice = demoVoice(rate, 2.0);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate}, {voice});
    hosttest::Track t;
    t.at(0, {0x90, 62, 100}).at(77, {0x80, 62, 0}).at(0, {0x90, 69, 100}).at(150, {0x90, 57, 90}).end();
    const std::vector<uint8_t> bytes = hosttest::smf(0, 96, {t});
    std::ofstream(d + "/notes.mid", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::vector<std::string> sets = {"Scale#1=MIDI EFFECT"};
    const auto res = runCantorix(withSets({"render", d + "/in.wav", d + "/out.wav", "--plugin", hosttest::cantorixSo(),
                                           "--midi", d + "/notes.mid", "--block", "500", "--quiet"},
                                          sets));
    ASSERT_EQ(res.status, 0) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    const auto midi = toFrames(parseMidiFile(bytes, "notes.mid"), rate);
    expectSameAudio(out.channels, renderDirect(hosttest::cantorixSo(), sets, {voice}, rate, 500, midi));
}

// A phrase sung with rests, in MIDI EFFECT, with a note-on shortly after the start of each sung
// note (the nearest C major note): a note sung far below the note still held from before makes
// the ratio leap as the voice comes back. The output never falls silent while the voice sings.
TEST(RenderPlugins, CantorixMidiEffectKeepsTheVoiceAfterRests) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << hosttest::cantorixSo() << " is not built yet";
    const int rate = 44100;
    const std::vector<SungNote> notes = {
        {60.3, 0.45, 'a', 0.15}, {64.25, 0.40, 'e', 0.15}, {62.2, 0.35, 'o', 0.15}, {55.3, 0.50, 'a', 0.15}, {57.2, 0.45, 'i', 0.15}, {59.7, 0.40, 'e', 0.15}, {67.2, 0.50, 'o', 0.15}, {52.3, 0.50, 'a', 0.15}, {60.2, 0.80, 'a', 0}};
    const int nearestInCMajor[] = {60, 64, 62, 55, 57, 60, 67, 52, 60};
    const VoiceOptions options;
    const std::vector<float> voice = synthesizeVoice(notes, rate, options);
    std::vector<TimedMidi> midi;
    double onset = options.leadSeconds;
    for (size_t k = 0; k < notes.size(); ++k) {
        midi.push_back({std::llround((onset + 0.06) * rate), 0x90, uint8_t(nearestInCMajor[k]), 100});
        onset += notes[k].seconds + notes[k].restAfter;
    }
    const auto out = renderDirect(hosttest::cantorixSo(), {"Scale#1=MIDI EFFECT"}, {voice}, rate, 512, midi);
    // Runs of exact zeros longer than 5 ms in the output, where the input 300 samples earlier
    // (the shifter's delay) was loud all through.
    const size_t shortest = rate / 200;
    for (size_t i = 0; i < out[0].size();) {
        size_t j = i;
        while (j < out[0].size() && out[0][j] == 0.0f) ++j;
        if (j - i > shortest) {
            float loudest = 1.0f;
            for (size_t w = i; w + 100 <= j; w += 100) {
                float peak = 0.0f;
                for (size_t k = w; k < w + 100 && k >= 300; ++k) peak = std::max(peak, std::fabs(voice[k - 300]));
                loudest = std::min(loudest, peak);
            }
            EXPECT_LT(loudest, 0.01f) << "silent for " << (j - i) * 1000.0 / rate << " ms from "
                                      << double(i) / rate << " s while the voice sings";
        }
        i = j > i ? j : i + 1;
    }
}

TEST(RenderPlugins, CantorixDemoBringsTheVoiceOntoTheNotes) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << hosttest::cantorixSo() << " is not built yet";
    const std::string d = hosttest::scratch("cantorix-demo");
    const auto res = runCantorix({"demo", "--out", d + "/out", "--key", "D#", "--scale", "HARMONIC MINOR"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(hosttest::filesIn(d + "/out"),
              (std::vector<std::string>{"demo-input.wav", "demo-output.wav", "demo-report.svg"}));
    const size_t at = res.out.find("before: median");
    ASSERT_NE(at, std::string::npos) << res.out;
    double before = 0, before90 = 0, after = 0, after90 = 0;
    ASSERT_EQ(std::sscanf(res.out.c_str() + at, "before: median %lf cents, 90%% %lf cents; after: median %lf cents, 90%% %lf",
                          &before, &before90, &after, &after90),
              4)
        << res.out;
    EXPECT_GT(before, 20.0) << res.out;
    EXPECT_LT(after, 0.5 * before) << res.out;
}

// Cantorix takes the modulation wheel as Ratio and a program change 0/1 as the scale slot: a
// render says so on standard error, and --midi-notes-only passes only the notes.
TEST(RenderPlugins, MidiThatChangesSettingsIsToldAndCanBeLeftOut) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << hosttest::cantorixSo() << " is not built yet";
    const std::string d = hosttest::scratch("cantorix-midi-settings");
    const int rate = 44100;
    const std::vector<float> voice = demoVoice(rate, 2.0);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate}, {voice});
    // 96 ticks per quarter at 120 bpm: 192 ticks a second. Wheel reset three times at 0 s (as
    // many files start), a program change to slot 2 at 0.5 s, a note at 1 s.
    hosttest::Track t;
    t.at(0, {0xB0, 1, 0}).at(0, {0xB0, 1, 0}).at(0, {0xB0, 1, 0}).at(96, {0xC0, 1}).at(96, {0x90, 60, 90}).end();
    const std::vector<uint8_t> bytes = hosttest::smf(0, 96, {t});
    std::ofstream(d + "/reset.mid", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::vector<std::string> base = {"render", d + "/in.wav", d + "/out.wav", "--plugin", hosttest::cantorixSo(),
                                           "--midi", d + "/reset.mid", "--set", "Ratio=100"};
    auto res = runCantorix(base);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("MIDI: modulation wheel set Ratio to 0 % at 0.00 s\n"), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("MIDI: program change set Select scale to #2 at 0.50 s\n"), std::string::npos) << res.err;
    EXPECT_EQ(res.err.find("note on"), std::string::npos) << res.err;

    EXPECT_NE(res.err.find("warning: the MIDI file's modulation wheel kept Ratio at 0 % for the whole file, so "
                           "nothing is corrected; --midi-notes-only passes only the notes\n"),
              std::string::npos)
        << res.err;

    std::vector<std::string> notesOnly = base;
    notesOnly.push_back("--midi-notes-only");
    res = runCantorix(notesOnly);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.err.find("MIDI:"), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("1 MIDI events, 4 other than notes left out"), std::string::npos) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    const auto notes = toFrames(parseMidiFile(bytes, "reset.mid"), rate);
    std::vector<TimedMidi> justNotes;
    for (const TimedMidi& m : notes) {
        if ((m.status & 0xF0) == 0x90) justNotes.push_back(m);
    }
    expectSameAudio(out.channels, renderDirect(hosttest::cantorixSo(), {"Ratio=100"}, {voice}, rate, 512, justNotes));
}

// Messages of several kinds in one block: each change is put down to the message that makes it
// (only the wheel sets Ratio, only the program change the slot), and the warning comes only
// when the wheel keeps Ratio at 0 % from the start to the end.
TEST(RenderPlugins, MidiChangesAreToldOfTheMessageThatMadeThem) {
    if (!hosttest::cantorixSoBuilt()) GTEST_SKIP() << hosttest::cantorixSo() << " is not built yet";
    const std::string d = hosttest::scratch("cantorix-midi-kinds");
    const int rate = 44100;
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate}, {demoVoice(rate, 1.5)});
    struct Case {
        const char* name;
        uint8_t wheelLater;  // the wheel's value at 1 s (0: not sent)
        bool warned;
    };
    for (const Case c : {Case{"held at 0", 0, true}, Case{"raised at 1 s", 64, false}}) {
        SCOPED_TRACE(c.name);
        // 96 ticks per quarter at 120 bpm: 192 ticks a second. At 0 s, in one block: program
        // change to slot 2, channel volume, reverb send (CC 91), modulation wheel 0.
        hosttest::Track t;
        t.at(0, {0xC0, 1}).at(0, {0xB0, 7, 100}).at(0, {0xB0, 91, 40}).at(0, {0xB0, 1, 0});
        if (c.wheelLater != 0) t.at(192, {0xB0, 1, c.wheelLater});
        t.end(10);
        const std::vector<uint8_t> bytes = hosttest::smf(0, 96, {t});
        std::ofstream(d + "/kinds.mid", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const auto res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", hosttest::cantorixSo(),
                                      "--midi", d + "/kinds.mid", "--set", "Ratio=100"});
        ASSERT_EQ(res.status, 0) << res.err;
        EXPECT_NE(res.err.find("MIDI: modulation wheel set Ratio"), std::string::npos) << res.err;
        EXPECT_NE(res.err.find("MIDI: program change set Select scale to #2 at 0.00 s\n"), std::string::npos) << res.err;
        for (const char* wrong : {"program change set Ratio", "channel volume set", "controller 91 set",
                                  "modulation wheel set Select scale"})
            EXPECT_EQ(res.err.find(wrong), std::string::npos) << wrong << "\n"
                                                              << res.err;
        EXPECT_EQ(res.err.find("warning:") != std::string::npos, c.warned) << res.err;
    }
}
