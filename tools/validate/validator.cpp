// The battery's runner: the test list, each test's context and generator, isolation of each test
// in a child process on Linux (a crash, a hang or a sanitizer report is that test's failure),
// and the result lines.
#include "tools/validate/validator.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cantorix::validate {

// ---- Context --------------------------------------------------------------------------------------

namespace {

uint64_t mixSeed(uint64_t seed, const std::string& name) {
    uint64_t h = 1469598103934665603ull ^ seed;  // FNV-1a over the name, started from the seed
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string vformat(const char* format, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

constexpr int kMaxFailureLines = 12;

}  // namespace

Context::Context(const Options& options, const std::string& testName)
    : options_(options), rng_(mixSeed(options.seed, testName)) {}

int Context::scaled(int quick, int full) const {
    const int s = std::clamp(options_.strictness, 1, 10);
    return quick + (full - quick) * (s - 1) / 9;
}

double Context::uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

int Context::uniformInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

bool Context::chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

host::PluginModule& Context::module() {
    if (!module_) module_ = host::PluginModule::load(options_.pluginPath);
    return *module_;
}

std::unique_ptr<host::PluginInstance> Context::create() {
    return host::PluginInstance::create(module());
}

void Context::fail(const char* format, ...) {
    ++failures_;
    if (failures_ > kMaxFailureLines) {
        if (failures_ == kMaxFailureLines + 1) lines_.push_back("(further failures not shown)");
        return;
    }
    va_list args;
    va_start(args, format);
    lines_.push_back(vformat(format, args));
    va_end(args);
}

void Context::note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    lines_.push_back(vformat(format, args));
    va_end(args);
}

// ---- The battery ----------------------------------------------------------------------------------

const std::vector<TestCase>& battery() {
    static const std::vector<TestCase> tests = {
        {"load", "the binary loads and its entry point returns an effect record", testLoad},
        {"open-close", "instances opened and closed cold and warm, several alive, each processing",
         testOpenClose},
        {"info", "identity, counts, parameter names, labels and displays, programs", testInfo},
        {"processing", "every rate and block size, announced or not, replacing and accumulating",
         testProcessing},
        {"denormals", "a long silence after a loud passage leaves no denormal number",
         testDenormals},
        {"state",
         "random values and names in every program, read back exactly, kept across "
         "program changes",
         testState},
        {"automation", "random parameter values and random MIDI on every block", testAutomation},
        {"threads", "parameter and program changes from other threads while processing",
         testThreads},
        {"editor", "editor opened, idled and closed while processing, twice, and closed unopened",
         testEditor},
    };
    return tests;
}

namespace {

enum class Outcome { passed,
                     skipped,
                     failed };

// Runs one test in this process; prints its lines; returns how it ended.
Outcome runHere(const TestCase& test, const Options& options, std::FILE* out) {
    Context cx(options, test.name);
    try {
        test.run(cx);
    } catch (const std::exception& e) {
        cx.fail("stopped: %s", e.what());
    }
    const bool passed = !cx.failed();
    const bool skipped = passed && !cx.skipped().empty();
    if (skipped) {
        std::fprintf(out, "SKIP  %-11s %s\n", test.name, cx.skipped().c_str());
    } else {
        std::fprintf(out, "%s  %-11s %s\n", passed ? "PASS" : "FAIL", test.name, test.what);
    }
    for (const std::string& line : cx.lines()) std::fprintf(out, "        %s\n", line.c_str());
    std::fflush(out);
    return skipped ? Outcome::skipped : passed ? Outcome::passed
                                               : Outcome::failed;
}

#ifndef _WIN32
// The status of a test process that ran to its end and printed its failures; any other non-zero
// status is an exit the test did not make (a sanitizer's report, or an exit inside the plug-in).
constexpr int kReportedFailure = 3;
constexpr int kSkipped = 4;

Outcome runIsolated(const TestCase& test, const Options& options, std::FILE* out) {
    std::fflush(out);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return runHere(test, options, out);
    if (child == 0) {
        ::alarm(static_cast<unsigned>(options.timeoutSeconds));
        const Outcome outcome = runHere(test, options, out);
        std::fflush(nullptr);
        ::_exit(outcome == Outcome::passed ? 0 : outcome == Outcome::skipped ? kSkipped
                                                                             : kReportedFailure);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0) return Outcome::passed;
        if (code == kSkipped) return Outcome::skipped;
        if (code != kReportedFailure) {
            // A sanitizer's report, or an exit the plug-in made.
            std::fprintf(out,
                         "FAIL  %-11s the test process ended with status %d (a sanitizer "
                         "report or an exit inside the plug-in)\n",
                         test.name, code);
        }
        return Outcome::failed;
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGALRM) {
            std::fprintf(out, "FAIL  %-11s timed out after %d s\n", test.name, options.timeoutSeconds);
        } else {
            std::fprintf(out, "FAIL  %-11s crashed: %s (signal %d)\n", test.name, strsignal(sig), sig);
        }
    }
    std::fflush(out);
    return Outcome::failed;
}
#endif

}  // namespace

int runBattery(const Options& options, std::FILE* out) {
    std::vector<const TestCase*> chosen;
    for (const std::string& name : options.only) {
        auto it = std::find_if(battery().begin(), battery().end(),
                               [&](const TestCase& t) { return name == t.name; });
        if (it == battery().end()) {
            std::string names;
            for (const TestCase& t : battery()) names += std::string(names.empty() ? "" : ", ") + t.name;
            throw host::HostError("no test named \"" + name + "\" (tests: " + names + ")");
        }
    }
    for (const TestCase& t : battery()) {
        if (options.only.empty() ||
            std::find(options.only.begin(), options.only.end(), t.name) != options.only.end()) {
            chosen.push_back(&t);
        }
    }
    std::fprintf(out, "validating %s at strictness %d, seed %llu (replay with --seed %llu)\n",
                 options.pluginPath.c_str(), options.strictness,
                 static_cast<unsigned long long>(options.seed),
                 static_cast<unsigned long long>(options.seed));
    int passed = 0, skipped = 0, failed = 0;
    bool loadFailed = false;
    for (const TestCase* t : chosen) {
        if (loadFailed) {
            std::fprintf(out, "FAIL  %-11s not run: the binary did not load\n", t->name);
            ++failed;
            continue;
        }
#ifndef _WIN32
        const Outcome outcome = options.isolate ? runIsolated(*t, options, out) : runHere(*t, options, out);
#else
        const Outcome outcome = runHere(*t, options, out);
#endif
        (outcome == Outcome::passed ? passed : outcome == Outcome::skipped ? skipped
                                                                           : failed)++;
        if (outcome == Outcome::failed && std::strcmp(t->name, "load") == 0) loadFailed = true;
    }
    // A skipped test checked nothing: it is counted apart, neither as passed nor as failed.
    if (skipped > 0) std::fprintf(out, "%d passed, %d skipped, %d failed\n", passed, skipped, failed);
    else std::fprintf(out, "%d passed, %d failed\n", passed, failed);
    std::fflush(out);
    return failed;
}

}  // namespace cantorix::validate
