// cantorix's outputs and inputs other than plain files: targets that are FIFOs, devices and
// symbolic links (written through or followed, never replaced), "-" for standard input and
// output with WAV streamed with open sizes, and the output types by extension.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/host/host_test_util.h"
#include "tools/media/audio_file.h"

using namespace cantorix::tools;
using hosttest::runCantorix;

namespace {

std::vector<float> tone(size_t n, double hz = 220.0, int rate = 22050) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

bool isFifo(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void writeString(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// No ".NAME.part-*" left in `dir`.
bool noPartFiles(const std::string& dir) {
    for (const std::string& f : hosttest::filesIn(dir)) {
        if (f.find(".part-") != std::string::npos) return false;
    }
    return true;
}

}  // namespace

TEST(CliOutputs, FifoAndDeviceAreWrittenThroughAndLinksFollowed) {
    const std::string d = hosttest::scratch("cli-targets");
    const std::string fx = hosttest::fixture("good");
    const std::vector<float> m = tone(4000);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050}, {m});
    ASSERT_EQ(runCantorix({"render", d + "/in.wav", d + "/plain.wav", "--plugin", fx, "--quiet"}).status, 0);
    const std::string plain = hosttest::slurp(d + "/plain.wav");

    // A FIFO: opened and streamed (WAV with open sizes), and still a FIFO afterwards.
    ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
    std::string fromFifo;
    std::thread reader([&] { fromFifo = hosttest::slurp(d + "/fifo"); });
    auto res = runCantorix({"render", d + "/in.wav", d + "/fifo", "--plugin", fx, "--type", "wav", "--quiet"});
    reader.join();
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(isFifo(d + "/fifo"));
    ASSERT_GT(fromFifo.size(), 44u);
    EXPECT_EQ(fromFifo.substr(40, 4), std::string("\x00\xf0\xff\x7f", 4));  // data size "unspecified"
    writeString(d + "/captured.wav", fromFifo);
    const AudioData streamed = readAudioFile(d + "/captured.wav");
    EXPECT_EQ(streamed.format.sndfileFormat, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(streamed.channels, readAudioFile(d + "/plain.wav").channels);

    // A symbolic link to a file in another folder: the file is replaced there, the link stays.
    std::filesystem::create_directories(d + "/sub");
    writeString(d + "/sub/real.wav", "old");
    std::filesystem::create_symlink("sub/real.wav", d + "/link.wav");
    res = runCantorix({"render", d + "/in.wav", d + "/link.wav", "--plugin", fx, "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(std::filesystem::is_symlink(d + "/link.wav"));
    EXPECT_EQ(hosttest::slurp(d + "/sub/real.wav"), plain);
    // A dangling link: the file it names is created.
    std::filesystem::create_symlink("sub/new.csv", d + "/dangling.csv");
    res = runCantorix({"analyze", d + "/in.wav", "--csv", d + "/dangling.csv", "--quiet"});
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(std::filesystem::is_symlink(d + "/dangling.csv"));
    EXPECT_EQ(hosttest::slurp(d + "/sub/new.csv").rfind("seconds,", 0), 0u);

    // A character device (the null device, made here): written through, still a device.
    const std::string null = d + "/null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"analyze", d + "/in.wav", "--csv", null, "--report", null},
              std::vector<std::string>{"render", d + "/in.wav", null, "--plugin", fx, "--type", "wav"}}) {
            res = runCantorix(args);
            EXPECT_EQ(res.status, 0) << args[0] << ": " << res.err;
            struct stat st {};
            ASSERT_EQ(::lstat(null.c_str(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << args[0];
        }
    } else {
        std::printf("(no device node made here: %s)\n", std::strerror(errno));
    }
    EXPECT_TRUE(noPartFiles(d));
    EXPECT_TRUE(noPartFiles(d + "/sub"));

    // A folder, or a file that may not be written, is refused with one line.
    std::filesystem::create_directories(d + "/folder.wav");
    res = runCantorix({"render", d + "/in.wav", d + "/folder.wav", "--plugin", fx});
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("folder.wav: is a folder"), std::string::npos) << res.err;
    if (::geteuid() != 0) {
        writeString(d + "/locked.csv", "keep");
        std::filesystem::permissions(d + "/locked.csv", std::filesystem::perms::owner_read);
        res = runCantorix({"analyze", d + "/in.wav", "--csv", d + "/locked.csv"});
        EXPECT_EQ(res.status, 1);
        EXPECT_NE(res.err.find("locked.csv: cannot be written"), std::string::npos) << res.err;
        EXPECT_EQ(hosttest::slurp(d + "/locked.csv"), "keep");
    }
    EXPECT_TRUE(noPartFiles(d));
}

TEST(CliOutputs, DashIsStandardInputAndOutput) {
    const std::string d = hosttest::scratch("cli-dash");
    const std::string fx = hosttest::fixture("good");
    const std::vector<float> l = tone(6000), r = tone(6000, 330.0);
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050}, {l, r});
    writeAudioFile(d + "/in.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 22050}, {l, r});
    ASSERT_EQ(runCantorix({"render", d + "/in.wav", d + "/plain.wav", "--plugin", fx, "--quiet"}).status, 0);
    const AudioData plain = readAudioFile(d + "/plain.wav");
    const std::string wav = hosttest::slurp(d + "/in.wav");
    const std::string flac = hosttest::slurp(d + "/in.flac");

    const struct {
        std::vector<std::string> args;
        std::string input;
        int format;  // of what reaches standard output
    } cases[] = {
        {{"render", "-", d + "/from-pipe.wav"}, wav, 0},
        {{"render", "/dev/stdin", d + "/from-dev-stdin.wav"}, wav, 0},
        {{"render", "-", d + "/flac-from-pipe.wav"}, flac, 0},
        {{"render", d + "/in.wav", "-"}, "", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{"render", d + "/in.wav", "/dev/stdout"}, "", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{"render", "-", "-"}, wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{"render", d + "/in.flac", "-"}, "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"render", d + "/in.wav", "-", "--type", "au"}, "", SF_FORMAT_AU | SF_FORMAT_FLOAT},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--plugin", fx});
        const auto res = hosttest::runCantorixPiped(args, c.input);
        const std::string what = c.args[1] + " -> " + c.args[2];
        ASSERT_EQ(res.status, 0) << what << ": " << res.err;
        std::string file = c.args[2];
        if (c.format != 0) {
            file = d + "/stdout.bin";
            writeString(file, res.out);
        } else {
            EXPECT_EQ(res.out, "") << what;  // messages go to standard error only
        }
        const AudioData got = readAudioFile(file);
        if (c.format != 0) {
            EXPECT_EQ(got.format.sndfileFormat, c.format) << what;
        }
        ASSERT_EQ(got.channels.size(), 2u) << what;
        if ((got.format.sndfileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
            EXPECT_EQ(got.channels, plain.channels) << what;
        } else {
            EXPECT_EQ(got.frames(), plain.frames()) << what;
        }
    }
    // An empty pipe is reported as such.
    const auto res = hosttest::runCantorixPiped({"analyze", "-"}, "");
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("standard input: the input is empty"), std::string::npos) << res.err;
    EXPECT_TRUE(noPartFiles(d));
}

// Opus encodes at 8, 12, 16, 24 and 48 kHz only: from another rate the render runs at 48 kHz
// and says so; from a rate Opus takes, or with --rate, nothing is converted or said.
TEST(CliOutputs, OpusFromAnotherRateIsConvertedTo48kHz) {
    const std::string d = hosttest::scratch("cli-opus-rate");
    const std::string fx = hosttest::fixture("good");
    const struct {
        int inRate;
        std::vector<std::string> extra;
        int outRate;
        bool told;
    } cases[] = {
        {44100, {}, 48000, true},
        {22050, {"--type", "opus"}, 48000, true},
        {24000, {}, 24000, false},
        {44100, {"--rate", "16000"}, 16000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inRate) + (c.extra.empty() ? "" : " " + c.extra[0]));
        writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, c.inRate}, {tone(c.inRate, 220.0, c.inRate)});
        const std::string out = d + (c.extra.empty() || c.extra[0] != "--type" ? "/out.opus" : "/out");
        std::vector<std::string> args = {"render", d + "/in.wav", out, "--plugin", fx};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto res = runCantorix(args);
        ASSERT_EQ(res.status, 0) << res.err;
        const std::string told = "Opus takes 8, 12, 16, 24 or 48 kHz; the " + std::to_string(c.inRate) +
                                 " Hz input is converted to 48000 Hz\n";
        EXPECT_EQ(res.err.find(told) != std::string::npos, c.told) << res.err;
        const AudioData got = readAudioFile(out);
        EXPECT_EQ(got.format.sndfileFormat & SF_FORMAT_SUBMASK, SF_FORMAT_OPUS);
        EXPECT_EQ(got.format.sampleRate, c.outRate);
        EXPECT_NEAR(double(got.frames()), double(c.outRate), c.outRate * 0.02);  // one second
        std::filesystem::remove(out);
    }
}

TEST(CliOutputs, EveryWritableTypeIsWrittenAndOthersRefused) {
    const std::string d = hosttest::scratch("cli-types");
    const std::string fx = hosttest::fixture("good");
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000}, {tone(48000, 220.0, 48000)});
    const std::string types = writableTypes();
    for (const char* t : {"wav", "flac", "aiff", "ogg", "opus", "mp3"}) {
        EXPECT_NE((", " + types + ",").find(std::string(", ") + t + ","), std::string::npos) << t << " in " << types;
    }
    const struct {
        const char* ext;
        int major, subtype;  // subtype 0: any
    } cases[] = {
        {"wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16},
        {"aif", SF_FORMAT_AIFF, SF_FORMAT_PCM_16},
        {"caf", SF_FORMAT_CAF, SF_FORMAT_PCM_16},
        {"w64", SF_FORMAT_W64, SF_FORMAT_PCM_16},
        {"au", SF_FORMAT_AU, SF_FORMAT_PCM_16},
        {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
        {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
        {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& c : cases) {
        const std::string out = d + "/out." + c.ext;
        const auto res = runCantorix({"render", d + "/in.wav", out, "--plugin", fx, "--quiet", "--quality", "3"});
        ASSERT_EQ(res.status, 0) << c.ext << ": " << res.err;
        const AudioData got = readAudioFile(out);
        EXPECT_EQ(got.format.sndfileFormat & SF_FORMAT_TYPEMASK, c.major) << c.ext;
        EXPECT_EQ(got.format.sndfileFormat & SF_FORMAT_SUBMASK, c.subtype) << c.ext;
        EXPECT_GT(got.frames(), 40000) << c.ext;
    }
    // Refused: an audio type that cannot be written, a report or snapshot of another type.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"render", d + "/in.wav", d + "/x.m4a", "--plugin", fx}, "cannot write \".m4a\" files; the types that can be written: "},
        {{"render", d + "/in.wav", d + "/x.wav", "--plugin", fx, "--report", d + "/r.png"}, "r.png: the report is written as SVG"},
        {{"render", d + "/in.wav", d + "/x.wav", "--plugin", fx, "--csv", d + "/r.txt"}, "r.txt: the curves are written as CSV"},
        {{"analyze", d + "/in.wav", "--report", d + "/r.pdf"}, "r.pdf: the report is written as SVG"},
        {{"render", d + "/in.wav", "-", "--type", "aiff", "--plugin", fx}, "types that can be streamed: wav"},
    };
    for (const auto& c : refused) {
        const auto res = hosttest::runCantorixPiped(c.args, "");
        EXPECT_NE(res.status, 0) << c.args[2];
        EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
        EXPECT_EQ(res.err.find('\n'), res.err.size() - 1) << res.err;
    }
    EXPECT_EQ(hosttest::filesIn(d).size(), 1u + std::size(cases));
}
