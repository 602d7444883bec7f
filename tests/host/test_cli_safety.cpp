// cantorix never reports success for a damaged output and never writes over what it was not
// asked to: outputs that would be an input or another output, report names without their
// extension, data beyond the 32-bit sizes of WAV and AIFF, failed writes (a file-size limit,
// a full device), inputs that end before the frames they promise, a file on standard input,
// inherited and other signals, long names, a replaced file's mode, and MIDI files that cost too
// much or time events beyond any frame count.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/common/signals.h"
#include "tests/host/host_test_util.h"
#include "tests/host/smf_builder.h"
#include "tools/media/audio_file.h"
#include "tools/media/container_sizes.h"
#include "tools/media/midi_file.h"

using namespace cantorix::tools;
using hosttest::runCantorix;

namespace {

std::vector<float> tone(size_t n, int rate = 48000) { return testsig::sine(220.0, rate, int(n), 0.4); }

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool noPartFiles(const std::string& dir) {
    for (const std::string& f : hosttest::filesIn(dir)) {
        if (f.find(".part-") != std::string::npos) return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += a + " ";
    return s;
}

}  // namespace

TEST(CliSafety, NoOutputIsAnInputOrAnotherOutput) {
    const std::string d = hosttest::scratch("safety-identity");
    const std::string fx = hosttest::fixture("good");
    writeAudioFile(d + "/take", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000}, {tone(4800)});
    writeAudioFile(d + "/take.svg", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000}, {tone(4800)});
    std::filesystem::create_symlink("take", d + "/link.csv");
    std::filesystem::create_hard_link(d + "/take", d + "/hard.wav");
    const std::vector<std::string> before = hosttest::filesIn(d);
    const std::string take = hosttest::slurp(d + "/take");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"analyze", d + "/take", "--report", d + "/take"}, "the report would overwrite the input"},
        {{"analyze", d + "/take", "--report", d + "/report"}, "report: the report is written as SVG; name it "},
        {{"analyze", d + "/take", "--csv", d + "/table"}, "table: the curves are written as CSV; name it "},
        {{"analyze", d + "/take.svg", "--report", d + "/take.svg"}, "the report would overwrite the input"},
        {{"analyze", d + "/take", "--csv", d + "/link.csv"}, "the table would overwrite the input"},
        {{"render", d + "/take", d + "/hard.wav", "--plugin", fx}, "the output would overwrite the input"},
        {{"render", d + "/take", d + "/./out.csv", "--type", "wav", "--csv", d + "/out.csv", "--plugin", fx},
         "the table would overwrite the output"},
        {{"render", d + "/take", d + "/new.svg", "--type", "wav", "--report", d + "/new.svg", "--plugin", fx},
         "the report would overwrite the output"},
        {{"render", d + "/take", d + "/out.wav", "--midi", d + "/take.svg", "--report", d + "/take.svg", "--plugin", fx},
         "the report would overwrite the input"},
        {{"demo", d + "/take", "--out", d, "--plugin", fx}, ""},  // reads take: allowed
    };
    for (const auto& c : cases) {
        const auto res = runCantorix(c.args);
        if (*c.message == '\0') continue;
        EXPECT_EQ(res.status, 2) << joined(c.args) << res.err;
        EXPECT_NE(res.err.find(c.message), std::string::npos) << joined(c.args) << res.err;
        EXPECT_EQ(hosttest::filesIn(d), before) << joined(c.args);
        EXPECT_EQ(hosttest::slurp(d + "/take"), take) << joined(c.args);
    }
    // The demo's own names are outputs: its output given as its input is refused.
    const auto res = runCantorix({"demo", d + "/demo-output.wav", "--out", d, "--plugin", fx});
    EXPECT_EQ(res.status, 2) << res.err;
    EXPECT_NE(res.err.find("the demo's output would overwrite the input"), std::string::npos) << res.err;
    // A device without an extension is still written through.
    EXPECT_EQ(runCantorix({"analyze", d + "/take", "--report", "/dev/null"}).status, 0);
}

TEST(CliSafety, DataBeyondThe32BitSizes) {
    const AudioFormat wav{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 384000};
    const int64_t longRender = 552960000;  // 24 minutes of 384 kHz stereo float: 4.1 GiB
    EXPECT_EQ(dataBytes(wav.sndfileFormat, 2, longRender), 4423680000ull);
    EXPECT_FALSE(fits32BitSizes(4423680000ull));
    EXPECT_TRUE(fits32BitSizes(4000000000ull));
    EXPECT_EQ(formatForLength(wav, longRender, "x.wav").sndfileFormat, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
    EXPECT_EQ(formatForLength(wav, 1000, "x.wav").sndfileFormat, wav.sndfileFormat);
    EXPECT_EQ(formatForLength(wav, -1, "x.wav").sndfileFormat, wav.sndfileFormat);
    for (int major : {SF_FORMAT_CAF, SF_FORMAT_W64, SF_FORMAT_RF64}) {
        const AudioFormat f{major | SF_FORMAT_FLOAT, 2, 384000};
        EXPECT_EQ(formatForLength(f, longRender, "x").sndfileFormat, f.sndfileFormat);
    }
    try {
        formatForLength({SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 384000}, longRender, "x.aiff");
        ADD_FAILURE() << "an AIFF of 4.1 GiB was not refused";
    } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("x.aiff: 552960000 frames of 2 channels make 4.1 GiB, more than .aiff files can hold"),
                  std::string::npos)
            << m;
        EXPECT_NE(m.find("caf"), std::string::npos) << m;
        EXPECT_NE(m.find("wav (as RF64)"), std::string::npos) << m;
    }

    // Refused up front by the render: a sparse 2 GiB mono input rendered to stereo AIFF.
    const std::string d = hosttest::scratch("safety-large");
    const uint32_t dataSize = 0x80000000u - 64;
    std::string h = "RIFF";
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(dataSize + 36, 4);
    h += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(48000, 4), put(96000, 4), put(2, 2), put(16, 2);
    h += "data";
    put(dataSize, 4);
    writeBytes(d + "/big.wav", h);
    std::filesystem::resize_file(d + "/big.wav", h.size() + dataSize);  // sparse: no disk used
    const auto res = runCantorix({"render", d + "/big.wav", d + "/out.aiff", "--channels", "2", "--plugin",
                                  hosttest::fixture("good"), "--quiet"});
    EXPECT_EQ(res.status, 1) << res.err;
    EXPECT_NE(res.err.find("more than .aiff files can hold (4 GiB); types that can hold it: "), std::string::npos)
        << res.err;
    EXPECT_EQ(hosttest::filesIn(d), std::vector<std::string>{"big.wav"});
    std::filesystem::remove(d + "/big.wav");
}

TEST(CliSafety, AFailedWriteLeavesNoOutputForEveryType) {
    const std::string d = hosttest::scratch("safety-writes");
    const std::string fx = hosttest::fixture("good");
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000}, {tone(48000 * 10)});
    const auto limited = [] {
        const rlimit limit{8 * 1024, 8 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    for (const char* type : {"wav", "flac", "ogg", "opus", "mp3", "aiff", "au", "caf", "w64"}) {
        const std::string out = d + "/out." + type;
        const auto res = runCantorix({"render", d + "/in.wav", out, "--plugin", fx, "--quiet"}, limited);
        EXPECT_EQ(res.status, 1) << type << ": " << res.err;
        EXPECT_NE(res.err.find("out." + std::string(type) + ": cannot "), std::string::npos) << res.err;
        EXPECT_NE(res.err.find("File too large"), std::string::npos) << res.err;
        const auto full = runCantorix({"render", d + "/in.wav", "/dev/full", "--type", type, "--plugin", fx});
        EXPECT_EQ(full.status, 1) << type << " to /dev/full: " << full.err;
        EXPECT_NE(full.err.find("/dev/full: "), std::string::npos) << full.err;
        EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << type << ": " << full.err;
    }
    EXPECT_EQ(hosttest::filesIn(d), std::vector<std::string>{"in.wav"});
}

TEST(CliSafety, AnInputThatEndsBeforeItsFramesIsAnError) {
    const std::string d = hosttest::scratch("safety-short");
    const std::string fx = hosttest::fixture("good");
    const std::vector<float> t = tone(48000);
    writeAudioFile(d + "/in.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000}, {t});
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000}, {t});
    writeAudioFile(d + "/in.aiff", {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 48000}, {t});
    writeAudioFile(d + "/in.au", {SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, 48000}, {t});
    // A FLAC of its header alone, whose frame count is left open (0), as a stream's is.
    std::string emptyFlac = std::string("fLaC") + '\x80' + std::string("\x00\x00\x22\x10\x00\x10\x00", 7) +
                            std::string(6, '\0');
    const uint64_t rateChannelsBits = (uint64_t{48000} << 44) | (uint64_t{15} << 36);
    for (int i = 7; i >= 0; --i) emptyFlac += static_cast<char>((rateChannelsBits >> (8 * i)) & 0xFF);
    emptyFlac += std::string(16, '\0');
    writeBytes(d + "/empty.flac", emptyFlac);
    for (const char* name : {"flac", "wav", "aiff", "au"}) {
        const std::string whole = hosttest::slurp(d + "/in." + name);
        writeBytes(d + "/cut." + name, whole.substr(0, whole.size() / 2));
    }
    std::string damaged = hosttest::slurp(d + "/in.flac");
    for (size_t i = 0; i < 64; ++i) damaged[damaged.size() / 2 + i] = static_cast<char>(damaged[damaged.size() / 2 + i] ^ 0x5A);
    writeBytes(d + "/damaged.flac", damaged);
    const std::vector<std::string> before = hosttest::filesIn(d);
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"cut.flac", "the audio ends after "},
        {"damaged.flac", "of the 48000 frames the file gives"},
        {"cut.wav", "the header gives 96000 bytes of audio, the file holds "},
        {"cut.aiff", "the file holds "},
        {"cut.au", "the header gives 96000 bytes of audio"},
        {"empty.flac", "the file holds no audio (0 frames)"},
    };
    for (const auto& c : cases) {
        const auto res = runCantorix({"render", d + "/" + c.input, d + "/out.wav", "--plugin", fx, "--quiet"});
        EXPECT_EQ(res.status, 1) << c.input << ": " << res.err;
        EXPECT_NE(res.err.find(c.message), std::string::npos) << c.input << ": " << res.err;
        const auto analysed = runCantorix({"analyze", d + "/" + c.input, "--csv", d + "/a.csv"});
        EXPECT_EQ(analysed.status, 1) << c.input << ": " << analysed.err;
        EXPECT_EQ(hosttest::filesIn(d), before) << c.input;
    }
    // A FLAC stream does not give its length: all of it is read, with a warning saying how much.
    const auto streamed = runCantorix({"render", d + "/in.flac", "-", "--plugin", fx, "--quiet"});
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    const auto piped = hosttest::runCantorixPiped({"render", "-", d + "/out.wav", "--plugin", fx, "--quiet"},
                                                  hosttest::runCantorixPiped({"render", d + "/in.wav", "-", "--type",
                                                                              "flac", "--plugin", fx, "--quiet"},
                                                                             "")
                                                      .out);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.err.find("standard input: warning: the file does not give its length exactly; 48000 frames read"),
              std::string::npos)
        << piped.err;
    EXPECT_EQ(readAudioFile(d + "/out.wav").frames(), 48000);
}

TEST(CliSafety, AFileOnStandardInputIsReadFromItsStart) {
    const std::string d = hosttest::scratch("safety-stdin");
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000}, {tone(30000)});
    const std::string in = d + "/in.wav";
    const auto res = runCantorix({"render", "-", d + "/out.wav", "--plugin", hosttest::fixture("good"), "--quiet",
                                  "--report", d + "/r.svg"},
                                 [&] {
                                     const int fd = ::open(in.c_str(), O_RDONLY);
                                     ::lseek(fd, 100, SEEK_SET);  // read past its start already
                                     ::dup2(fd, 0);
                                 });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(readAudioFile(d + "/out.wav").frames(), 30000);
}

TEST(CliSafety, LongNamesModesAndMidiCosts) {
    const std::string d = hosttest::scratch("safety-names");
    const std::string fx = hosttest::fixture("good");
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000}, {tone(4800)});
    // A name of 255 bytes, the longest a folder takes: its temporary name is cut to fit.
    const std::string longName = d + "/" + std::string(251, 'n') + ".wav";
    const auto res = runCantorix({"render", d + "/in.wav", longName, "--plugin", fx, "--quiet"});
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(std::filesystem::exists(longName));
    // A file that is replaced keeps its mode.
    ::chmod(longName.c_str(), 0600);
    ASSERT_EQ(runCantorix({"render", d + "/in.wav", longName, "--plugin", fx, "--quiet"}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(longName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(noPartFiles(d));

    // Event times beyond 2^63 frames saturate (they lie after the end of any audio).
    hosttest::Track far;
    far.tempo(0, 0xFFFFFF);
    for (int i = 0; i < 6000; ++i) far.at(0x0FFFFFFF, {0x90, 60, 100});
    far.at(0, {0x90, 62, 100}).end();
    const MidiFile midi = parseMidiFile(hosttest::smf(0, 1, {far}), "far.mid");
    const std::vector<TimedMidi> frames = toFrames(midi, 384000);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().frame, INT64_MAX);
    for (size_t i = 1; i < frames.size(); ++i) ASSERT_GE(frames[i].frame, frames[i - 1].frame) << i;

    // A file of more events than the limit is refused with one line, before it costs more.
    hosttest::Track many;
    many.at(0, {0x90, 60, 100});
    for (size_t i = 0; i < kMaxMidiEvents; ++i) many.at(1, {60, 100});
    many.end();
    try {
        parseMidiFile(hosttest::smf(0, 96, {many}), "many.mid");
        ADD_FAILURE() << "a file of more than kMaxMidiEvents events was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("many.mid track 1: more than 1000000 events"), std::string::npos) << e.what();
    }
}

// cantorix-soak allocates for what runs: a thousand hours cut short by --wall take little
// memory, and a run whose figures could not fit is refused before it starts.
TEST(CliSafety, SoakAllocatesForWhatRuns) {
    const auto run = [](std::vector<std::string> args, long* maxKiB) {
        args.insert(args.begin(), CANTORIX_SOAK);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        *maxKiB = usage.ru_maxrss;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    long kib = 0;
    EXPECT_EQ(run({"--plugin", hosttest::fixture("good"), "--hours", "1000", "--wall", "1"}, &kib), 0);
    EXPECT_LT(kib, 256 * 1024) << "KiB at most";
    EXPECT_EQ(run({"--plugin", hosttest::fixture("good"), "--hours", "1000", "--rate", "384000", "--block", "1"}, &kib), 2);
    EXPECT_LT(kib, 256 * 1024) << "KiB at most";
}
