// cantorix run as a process: rendering through the fixture plug-in (gain, formats, channels,
// sample-accurate MIDI, reports), info and analyze, and the one-line errors for bad input with
// no output file left behind.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/host/host_test_util.h"
#include "tests/host/smf_builder.h"
#include "tools/media/audio_file.h"

using namespace cantorix::tools;
using hosttest::runCantorix;

namespace {

std::vector<float> ramp(size_t n, float scale, float phase = 0) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = scale * std::sin(0.01f * i + phase);
    return v;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

}  // namespace

TEST(Cli, RendersThroughThePluginKeepingFormatRateAndChannels) {
    const std::string d = hosttest::scratch("cli-render");
    const std::vector<float> l = ramp(5000, 0.5f), r = ramp(5000, 0.25f, 1.0f);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000}, {l, r});
    const auto res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", hosttest::fixture("good"),
                                  "--set", "Gain=50", "--block", "333", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.err, "");
    const AudioData out = readAudioFile(d + "/out.wav");
    EXPECT_EQ(out.format.sndfileFormat, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.format.sampleRate, 48000);
    ASSERT_EQ(out.channels.size(), 2u);
    ASSERT_EQ(out.frames(), 5000);
    for (size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(out.channels[0][i], l[i] * 0.5f) << i;
        ASSERT_EQ(out.channels[1][i], r[i] * 0.5f) << i;
    }
    EXPECT_EQ(hosttest::filesIn(d), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(Cli, MonoInputFeedsBothInputsAndTheOutputTypeFollowsItsName) {
    const std::string d = hosttest::scratch("cli-mono");
    const std::vector<float> m = ramp(3000, 0.5f);
    writeAudioFile(d + "/in.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050}, {m});
    const struct {
        std::vector<std::string> extra;
        std::string out;
        int format, channels;
    } cases[] = {
        {{}, "same.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
        {{}, "as.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {{}, "as.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
        {{}, "no-extension", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
        {{"--channels", "2"}, "two.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
    };
    const AudioData in = readAudioFile(d + "/in.flac");
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render", d + "/in.flac", d + "/" + c.out, "--plugin",
                                         hosttest::fixture("good"), "--quiet"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto res = runCantorix(args);
        ASSERT_EQ(res.status, 0) << c.out << ": " << res.err;
        const AudioData out = readAudioFile(d + "/" + c.out);
        EXPECT_EQ(out.format.sndfileFormat, c.format) << c.out;
        EXPECT_EQ(out.format.sampleRate, 22050) << c.out;
        ASSERT_EQ(static_cast<int>(out.channels.size()), c.channels) << c.out;
        for (int ch = 0; ch < c.channels; ++ch) EXPECT_EQ(out.channels[ch], in.channels[0]) << c.out;
    }
}

TEST(Cli, AnotherRateConvertsTheInput) {
    const std::string d = hosttest::scratch("cli-rate");
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * M_PI * 330.0 * i / 22050);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050}, {tone});
    const auto res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", hosttest::fixture("good"),
                                  "--rate", "48000", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    EXPECT_EQ(out.format.sampleRate, 48000);
    EXPECT_NEAR(static_cast<double>(out.frames()), 48000.0, 2.0);
    // Still a 330 Hz tone: count rising zero crossings in the middle second's half.
    int crossings = 0;
    for (int64_t i = 12000; i < 36000; ++i) crossings += out.channels[0][i - 1] < 0 && out.channels[0][i] >= 0;
    EXPECT_NEAR(crossings, 165, 1);
}

TEST(Cli, MidiFileEventsArriveAtTheirFrame) {
    const std::string d = hosttest::scratch("cli-midi");
    const int rate = 44100;
    writeAudioFile(d + "/silence.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate},
                   {std::vector<float>(rate, 0.0f), std::vector<float>(rate, 0.0f)});
    // 100 ticks per quarter at 120 bpm: one tick = 5 ms = 220.5 frames. A tempo change to
    // 60 bpm at tick 100 (0.5 s) doubles the tick length.
    hosttest::Track tempo, notes;
    tempo.tempo(0, 500000).tempo(100, 1000000).end();
    notes.at(1, {0x90, 60, 100}).at(10, {61, 100}).at(89, {0x80, 62, 0}).at(20, {0x90, 63, 1}).end();
    writeBytes(d + "/notes.mid", hosttest::smf(1, 100, {tempo, notes}));
    const auto res = runCantorix({"render", d + "/silence.wav", d + "/out.wav", "--plugin", hosttest::fixture("good"),
                                  "--midi", d + "/notes.mid", "--block", "100"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("4 MIDI events"), std::string::npos) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    std::vector<std::pair<int64_t, int>> marks;
    for (int64_t i = 0; i < out.frames(); ++i) {
        if (out.channels[1][i] != 0.0f) marks.push_back({i, static_cast<int>(out.channels[1][i]) - 10});
    }
    // Tick 1: 0.005 s; tick 11: 0.055 s; tick 100: 0.5 s; tick 120: 0.5 + 20 * 0.01 s.
    const std::vector<std::pair<int64_t, int>> expected = {
        {std::lround(0.005 * rate), 60}, {std::lround(0.055 * rate), 61}, {std::lround(0.5 * rate), 62}, {std::lround(0.7 * rate), 63}};
    EXPECT_EQ(marks, expected);
}

TEST(Cli, ReportsInfoAndAnalyze) {
    const std::string d = hosttest::scratch("cli-report");
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * M_PI * 220.0 * i / 22050);
    writeAudioFile(d + "/tone.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 22050}, {tone});
    auto res = runCantorix({"render", d + "/tone.wav", d + "/out.wav", "--plugin", hosttest::fixture("good"),
                            "--set", "Scale#1=MAJOR", "--set", "Key=A", "--report", d + "/r.svg", "--csv",
                            d + "/r.csv", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    const std::string svg = hosttest::slurp(d + "/r.svg");
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("correcting to A MAJOR"), std::string::npos);
    EXPECT_NE(svg.find(">A3</text>"), std::string::npos);  // 220 Hz, labelled on the grid
    EXPECT_NE(svg.find("data-name=\"input\""), std::string::npos);
    EXPECT_NE(svg.find("data-name=\"output\""), std::string::npos);
    const std::string csv = hosttest::slurp(d + "/r.csv");
    EXPECT_EQ(csv.rfind("seconds,input_hz,input_note,input_cents,output_hz,output_note,output_cents\n", 0), 0u);
    EXPECT_NE(csv.find(",220.0"), std::string::npos);  // within 0.1 Hz
    EXPECT_NE(csv.find(",57.00"), std::string::npos);

    res = runCantorix({"analyze", d + "/tone.wav"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find(",220.0"), std::string::npos);

    res = runCantorix({"info", "--plugin", hosttest::fixture("good")});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("Effect       Test Fixture"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("Key                    C                  C, C#, D"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("a number from 0 to 100 %"), std::string::npos);
    EXPECT_NE(res.out.find("    2  Program 3"), std::string::npos);
}

TEST(Cli, BadInputGivesOneLineAndLeavesNoOutput) {
    const std::string d = hosttest::scratch("cli-errors");
    const std::string good = d + "/good.wav";
    writeAudioFile(good, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100}, {ramp(1000, 0.1f), ramp(1000, 0.1f)});
    writeAudioFile(d + "/three.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 44100},
                   {ramp(100, 0.1f), ramp(100, 0.1f), ramp(100, 0.1f)});
    writeAudioFile(d + "/noframes.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, {std::vector<float>()});
    std::ofstream(d + "/empty.wav").close();
    std::ofstream(d + "/text.wav") << "this is not audio, just a few words of text\n";
    writeBytes(d + "/bad.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00});
    std::filesystem::create_directories(d + "/folder.wav");
    const std::vector<std::string> before = hosttest::filesIn(d);

    const std::string fx = hosttest::fixture("good");
    const std::string out = d + "/out.wav";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"render", d + "/missing.wav", out, "--plugin", fx}, 1, "missing.wav: No such file or directory"},
        {{"render", d + "/folder.wav", out, "--plugin", fx}, 1, "is a folder"},
        {{"render", d + "/text.wav", out, "--plugin", fx}, 1, "text.wav: not an audio file that can be read"},
        {{"render", d + "/empty.wav", out, "--plugin", fx}, 1, "empty.wav: the file is empty"},
        {{"render", d + "/noframes.wav", out, "--plugin", fx}, 1, "holds no audio"},
        {{"render", d + "/three.wav", out, "--plugin", fx}, 1, "the input has 3 channels; the plug-in takes mono or 2"},
        {{"render", good, out, "--plugin", fx, "--channels", "3"}, 1, "cannot write 3 output channels"},
        {{"render", good, out, "--plugin", fx, "--set", "Colour=red"}, 1, "unknown parameter \"Colour\""},
        {{"render", good, out, "--plugin", fx, "--set", "Key=H"}, 1, "Key: no value \"H\"; valid values: C, C#"},
        {{"render", good, out, "--plugin", fx, "--program", "5"}, 1, "program 5 does not exist"},
        {{"render", good, out, "--plugin", hosttest::fixture("noentry")}, 1, "exports neither VSTPluginMain nor main"},
        {{"render", good, out, "--plugin", hosttest::fixture("badmagic")}, 1, "wrong magic"},
        {{"render", good, out, "--plugin", hosttest::fixture("refuse")}, 1, "refused to start"},
        {{"render", good, out, "--plugin", d + "/text.wav"}, 1, "not a loadable plug-in binary"},
        {{"render", good, out, "--plugin", d + "/none.so"}, 1, "none.so: No such file"},
        {{"render", good, out, "--plugin", fx, "--midi", d + "/bad.mid"}, 1, "bad.mid: truncated"},
        {{"render", good, out, "--plugin", fx, "--midi", good}, 1, "not a Standard MIDI File"},
        {{"render", good, d + "/no/such/folder/out.wav", "--plugin", fx}, 1, "cannot write in"},
        {{"render", good, out, "--plugin", fx, "--report", d + "/no/such/r.svg"}, 1, "cannot write in"},
        {{"render", good, good, "--plugin", fx}, 2, "would overwrite the input"},
        {{"render", good, out, "--plugin", fx, "--block", "0"}, 2, "--block 0: expected a whole number from 1"},
        {{"render", good, out, "--plugin", fx, "--block", "12x"}, 2, "--block 12x"},
        {{"render", good, out, "--plugin", fx, "--rate", "1000"}, 2, "--rate 1000: expected a whole number from 8000"},
        {{"render", good, out, "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"render", good}, 2, "render needs an input and an output file"},
        {{"render", good, out, "--set"}, 2, "--set needs a value"},
        {{"analyze", d + "/text.wav", "--csv", d + "/a.csv"}, 1, "not an audio file"},
        {{"analyze", good, "--scale", "NOPE", "--csv", d + "/a.csv"}, 2, "--scale NOPE"},
        {{"info", "--plugin", hosttest::fixture("refuse")}, 1, "refused to start"},
        {{"demo", "--plugin", fx, "--out", d + "/demo", "--scale", "LYDIAN"}, 1, "Scale#1: no value \"LYDIAN\""},
        {{"transmogrify"}, 2, "unknown verb \"transmogrify\""},
    };
    for (const auto& c : cases) {
        const auto res = runCantorix(c.args);
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        EXPECT_EQ(res.status, c.status) << what << "\n"
                                        << res.err;
        EXPECT_TRUE(oneLine(res.err)) << what << "\n"
                                      << res.err;
        EXPECT_NE(res.err.find(c.message), std::string::npos) << what << "\n"
                                                              << res.err;
        EXPECT_EQ(hosttest::filesIn(d), before) << what;  // no output, no temporary file
    }
}

TEST(Cli, KeysInEverySpellingAndRoundedValuesSaySo) {
    const std::string d = hosttest::scratch("cli-keys");
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050}, {ramp(2000, 0.3f)});
    const std::string fx = hosttest::fixture("good");
    const struct {
        const char* given;
        const char* shown;
    } keys[] = {{"Bb", "A#"}, {"bb", "A#"}, {"Db", "C#"}, {"db", "C#"}, {"f#", "F#"}, {"E#", "F"}, {"Cb", "B"}, {"Gb", "F#"}, {"a", "A"}, {"A#", "A#"}};
    for (const auto& k : keys) {
        const auto res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", fx, "--set",
                                      std::string("Key=") + k.given});
        EXPECT_EQ(res.status, 0) << k.given << ": " << res.err;
        EXPECT_NE(res.err.find(std::string("Key = ") + k.shown + "\n"), std::string::npos) << k.given << ": " << res.err;
    }
    for (const char* key : {"Bb", "db", "E#"}) {
        const auto res = runCantorix({"analyze", d + "/in.wav", "--key", key, "--csv", d + "/a.csv", "--quiet"});
        EXPECT_EQ(res.status, 0) << key << ": " << res.err;
    }
    auto res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", fx, "--set", "Key=H"});
    EXPECT_EQ(res.status, 1);
    res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", fx, "--set", "Gain=42.5", "--set",
                       "Gain=40"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("Gain = 42 % (42.5 is not a value it takes; set to 42)\nGain = 40 %\n"), std::string::npos)
        << res.err;
}

TEST(Cli, HonestSummariesAndEachVerbsHelp) {
    const std::string d = hosttest::scratch("cli-summaries");
    writeAudioFile(d + "/silence.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, {std::vector<float>(44100, 0.0f)});
    auto res = runCantorix({"analyze", d + "/silence.wav", "--csv", d + "/a.csv"});
    EXPECT_EQ(res.status, 0);
    EXPECT_NE(res.err.find("no voiced frame found"), std::string::npos) << res.err;
    EXPECT_EQ(res.err.find("median"), std::string::npos) << res.err;
    res = runCantorix({"demo", d + "/silence.wav", "--out", d + "/demo", "--scale", "MAJOR", "--plugin",
                       hosttest::fixture("good")});
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("no voiced frame found in the input"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("median"), std::string::npos) << res.out;

    res = runCantorix({"--help"});
    ASSERT_EQ(res.status, 0);
    // The verbs, then each verb's options under a heading of its own, then the common options
    // (help2man makes a man page of it: a synopsis and these sub-sections).
    EXPECT_EQ(res.out.rfind("Usage: cantorix VERB [options]\n\nVerbs:\n", 0), 0u) << res.out;
    const size_t firstOptions = res.out.find("\nOptions of render:\n");
    const size_t common = res.out.find("\nCommon options:\n");
    ASSERT_NE(firstOptions, std::string::npos) << res.out;
    ASSERT_NE(common, std::string::npos) << res.out;
    EXPECT_EQ(res.out.substr(0, firstOptions).find("\n      -"), std::string::npos) << "an option among the verbs";
    for (const char* verb : {"render", "info", "analyze", "demo", "validate", "edit"}) {
        const size_t at = res.out.find(std::string("\n  ") + verb + " ");
        EXPECT_NE(at, std::string::npos) << verb;
        EXPECT_LT(at, firstOptions) << verb << " after the options";
    }
    for (const char* options : {"render", "analyze", "demo", "validate", "edit"}) {
        const size_t at = res.out.find(std::string("\nOptions of ") + options + ":\n      -");
        EXPECT_NE(at, std::string::npos) << options;
        EXPECT_LT(at, common) << options;
    }
    // The closing note is a paragraph of its own, not a continuation of an option.
    EXPECT_NE(res.out.find("its licence\n\nrender and demo also take"), std::string::npos) << res.out;
    const struct {
        const char* verb;
        const char* own;
        const char* other;
    } verbs[] = {{"render", "--midi-notes-only", "\n  analyze IN"},
                 {"analyze", "\n  analyze IN", "--midi-notes-only"},
                 {"info", "\n  info ", "--midi-notes-only"},
                 {"demo", "\n  demo [IN]", "--midi-notes-only"},
                 {"edit", "--snapshot FILE.png", "--midi-notes-only"}};
    for (const auto& v : verbs) {
        res = runCantorix({v.verb, "--help"});
        EXPECT_EQ(res.status, 0) << v.verb;
        EXPECT_EQ(res.out.rfind(std::string("Usage: cantorix ") + v.verb, 0), 0u) << res.out;
        EXPECT_NE(res.out.find(v.own), std::string::npos) << v.verb << ":\n"
                                                          << res.out;
        EXPECT_EQ(res.out.find(v.other), std::string::npos) << v.verb << ":\n"
                                                            << res.out;
    }
}

// An IMA ADPCM WAV in 256-byte blocks (505 frames each, as other tools write it): the output
// keeps the input's length instead of growing to the writer's own block size.
TEST(Cli, AdpcmInputKeepsItsLength) {
    const std::string d = hosttest::scratch("cli-adpcm");
    const int blocks = 10, perBlock = 505, rate = 22050;
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t data = blocks * 256;
    b = {'R', 'I', 'F', 'F'};
    put(4 + 28 + 12 + 8 + data, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    put(20, 4);
    put(0x11, 2), put(1, 2), put(rate, 4), put(rate * 256 / perBlock, 4), put(256, 2), put(4, 2), put(2, 2);
    put(perBlock, 2);
    for (char c : std::string("fact")) b.push_back(static_cast<uint8_t>(c));
    put(4, 4), put(blocks * perBlock, 4);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    put(data, 4);
    for (int k = 0; k < blocks; ++k) {
        for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i < 4 ? 0 : (k * 31 + i) & 0x77));
    }
    writeBytes(d + "/ima.wav", b);
    const AudioData in = readAudioFile(d + "/ima.wav");
    ASSERT_EQ(in.format.sndfileFormat, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    const auto res = runCantorix({"render", d + "/ima.wav", d + "/out.wav", "--plugin", hosttest::fixture("good")});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("written as 16-bit PCM"), std::string::npos) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    EXPECT_EQ(out.format.sndfileFormat, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(out.frames(), in.frames());
    EXPECT_EQ(out.channels[0], in.channels[0]);
}

// Samples of a lossy or compressed codec go into another container as PCM; in their own
// container they keep their codec.
TEST(Cli, CompressedInputsRenderIntoOtherContainers) {
    const std::string d = hosttest::scratch("cli-codecs");
    struct Case {
        const char* in;
        int inFormat;
        const char* out;
        int outFormat;
    };
    const Case cases[] = {
        {"in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out2.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const Case& c : cases) {
        writeAudioFile(d + "/" + c.in, {c.inFormat, 1, 48000}, {ramp(9600, 0.3f)});
        const auto res = runCantorix({"render", d + "/" + c.in, d + "/" + c.out, "--plugin", hosttest::fixture("good")});
        ASSERT_EQ(res.status, 0) << c.in << " -> " << c.out << ": " << res.err;
        EXPECT_EQ(readAudioFile(d + "/" + c.out).format.sndfileFormat, c.outFormat) << c.in << " -> " << c.out;
    }
}

TEST(Cli, OneChannelOfASurroundInputIsTakenAsMono) {
    const std::string d = hosttest::scratch("cli-channel");
    std::vector<std::vector<float>> six;
    for (int c = 0; c < 6; ++c) six.push_back(ramp(3000, 0.1f * (c + 1), static_cast<float>(c)));
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 6, 48000}, six);
    const std::string fx = hosttest::fixture("good");
    auto res = runCantorix({"render", d + "/in.wav", d + "/out.wav", "--plugin", fx, "--channel", "3", "--channels", "1"});
    ASSERT_EQ(res.status, 0) << res.err;
    const AudioData out = readAudioFile(d + "/out.wav");
    ASSERT_EQ(out.channels.size(), 1u);
    EXPECT_EQ(out.channels[0], six[2]);
    res = runCantorix({"render", d + "/in.wav", d + "/out2.wav", "--plugin", fx, "--channel", "7"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("--channel 7: the input has 6 channels"), std::string::npos) << res.err;
    res = runCantorix({"render", d + "/in.wav", d + "/out2.wav", "--plugin", fx});
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("--channel N takes one of them"), std::string::npos) << res.err;
}
