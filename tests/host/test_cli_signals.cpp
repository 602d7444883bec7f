// cantorix interrupted (SIGINT, SIGHUP, SIGTERM and the other signals that would end it) while
// it analyses pitch: it stops, removes
// its temporary files, writes no output and exits with 128 + the signal. It runs on a
// pseudo-terminal so that its progress bar shows when the analysis has begun.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <csignal>

#include "tests/common/signals.h"
#include "tests/host/host_test_util.h"
#include "tools/media/audio_file.h"

using namespace cantorix::tools;

namespace {

struct Interrupted {
    bool sawBar = false;
    int status = -1;
    std::string output;
};

// Starts cantorix on a terminal (with `ignored` signals ignored, as a shell or nohup starts
// it), waits for `cue` in what it draws, then sends `sig` (and the others of `more`).
Interrupted interruptWhen(const std::vector<std::string>& args, const std::string& cue, int sig,
                          const std::vector<int>& ignored = {}, const std::vector<int>& more = {}) {
    std::vector<std::string> argv = {hosttest::cantorixExe()};
    argv.insert(argv.end(), args.begin(), args.end());
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        for (int s : ignored) ::signal(s, SIG_IGN);
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    Interrupted r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<size_t>(n));
        if (!r.sawBar && r.output.find(cue) != std::string::npos) {
            r.sawBar = true;
            ::kill(pid, sig);
            for (int s : more) ::kill(pid, s);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace

TEST(CliSignals, AnalysisStopsAndLeavesNothing) {
    const std::string d = hosttest::scratch("cli-signals");
    // Long enough that the analysis outlasts the delivery of a signal many times over.
    const int rate = 48000;
    std::vector<float> tone = testsig::sine(196.0, rate, rate * 400, 0.4);
    writeAudioFile(d + "/long.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate}, {tone});
    tone = {};
    const struct {
        std::vector<std::string> args;
        int sig;
    } cases[] = {
        {{"analyze", d + "/long.wav", "--csv", d + "/a.csv"}, SIGINT},
        {{"analyze", d + "/long.wav", "--report", d + "/a.svg"}, SIGHUP},
        {{"analyze", d + "/long.wav", "--csv", d + "/a.csv"}, SIGTERM},
        {{"render", d + "/long.wav", d + "/out.wav", "--plugin", hosttest::fixture("good"), "--csv", d + "/r.csv",
          "--report", d + "/r.svg"},
         SIGINT},
        // Signals whose default would end the run at once and leave its temporary files.
        {{"analyze", d + "/long.wav", "--csv", d + "/a.csv"}, SIGQUIT},
        {{"analyze", d + "/long.wav", "--csv", d + "/a.csv"}, SIGUSR1},
        {{"analyze", d + "/long.wav", "--csv", d + "/a.csv"}, SIGALRM},
        {{"render", d + "/long.wav", d + "/out.wav", "--plugin", hosttest::fixture("good"), "--csv", d + "/r.csv"},
         SIGXCPU},
    };
    for (const auto& c : cases) {
        const Interrupted r = interruptWhen(c.args, "analysing", c.sig);
        EXPECT_TRUE(r.sawBar) << c.args[0] << ": no progress bar during the analysis\n"
                              << r.output;
        EXPECT_EQ(r.status, 128 + c.sig) << c.args[0] << " " << strsignal(c.sig) << "\n"
                                         << r.output;
        EXPECT_NE(r.output.find("interrupted"), std::string::npos) << r.output;
        EXPECT_EQ(hosttest::filesIn(d), std::vector<std::string>{"long.wav"}) << c.args[0] << " " << strsignal(c.sig);
    }
}

// A reader of standard output that goes away: the render stops as if interrupted (128 +
// SIGPIPE) and leaves no temporary file of its other outputs.
TEST(CliSignals, ClosedOutputPipeLeavesNothing) {
    const std::string d = hosttest::scratch("cli-sigpipe");
    std::vector<float> tone(48000 * 20);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.4f * static_cast<float>(std::sin(0.03 * i));
    writeAudioFile(d + "/in.wav", {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000}, {tone});
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    std::vector<std::string> argv = {hosttest::cantorixExe(), "render", d + "/in.wav", "-", "--plugin",
                                     hosttest::fixture("good"), "--csv", d + "/r.csv", "--quiet"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char first[16];
    EXPECT_GT(::read(out[0], first, sizeof first), 0);  // it has started writing
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
    EXPECT_EQ(hosttest::filesIn(d), std::vector<std::string>{"in.wav"});
}

// Started with SIGHUP and SIGINT ignored (nohup, a background job), cantorix keeps them ignored
// and completes.
TEST(CliSignals, InheritedIgnoreIsKept) {
    const std::string d = hosttest::scratch("cli-signals-ignored");
    const int rate = 48000;
    std::vector<float> tone = testsig::sine(196.0, rate, rate * 40, 0.4);
    writeAudioFile(d + "/take.wav", {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate}, {tone});
    const Interrupted r = interruptWhen({"analyze", d + "/take.wav", "--csv", d + "/a.csv"}, "analysing", SIGHUP,
                                        {SIGHUP, SIGINT}, {SIGINT});
    EXPECT_TRUE(r.sawBar) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(hosttest::filesIn(d), (std::vector<std::string>{"a.csv", "take.wav"}));
}
