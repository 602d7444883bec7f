// The validation battery for VST 2 plug-in binaries: named tests that load a binary through its
// entry point and drive it as demanding hosts do, each ending in one pass or fail line, and a
// closing "N passed, N failed" line.
//
// Sections:
//   1. Options: the binary, the strictness (1..10) and the seed
//   2. Context: what a test receives: the module, its own seeded generator, the failure record
//   3. The battery: the list of tests and the runner
//
// Strictness scales both the amount of work (rates, block sizes, iterations, durations) and how
// much is demanded (interface text bounds, exact determinism, host misuse). Every random choice
// comes from the seed; each test's generator is derived from the seed and the test's name, so a
// test can be replayed alone (--test NAME --seed N) and behave exactly as in the full run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/host/plugin_host.h"

#if defined(__MINGW32__)
#define CANTORIX_PRINTF_FORMAT __attribute__((format(gnu_printf, 2, 3)))
#else
#define CANTORIX_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#endif

namespace cantorix::validate {

// ---- 1. Options -----------------------------------------------------------------------------------

struct Options {
    std::string pluginPath;
    int strictness = 5;  // 1 (quick) .. 10 (everything, demanded exactly)
    uint64_t seed = 0;
    std::vector<std::string> only;  // names of the tests to run; empty = all
    bool isolate = true;            // each test in a child process (Linux), so a crash is one failure
    int timeoutSeconds = 600;       // per test, when isolated
};

// ---- 2. Context -----------------------------------------------------------------------------------

class Context {
public:
    Context(const Options& options, const std::string& testName);

    const Options& options() const { return options_; }
    int strictness() const { return options_.strictness; }
    // Chooses a count by strictness: `quick` at 1, `full` at 10, in between linearly.
    int scaled(int quick, int full) const;

    std::mt19937_64& rng() { return rng_; }
    double uniform(double lo, double hi);
    int uniformInt(int lo, int hi);  // inclusive
    bool chance(double p);

    // The module, loaded on first use (each test loads its own in its own process).
    host::PluginModule& module();
    void unloadModule() { module_.reset(); }
    // A new instance of the module's effect, opened; not yet resumed.
    std::unique_ptr<host::PluginInstance> create();

    // Records a failure (printf format); the test goes on, so one run shows all it finds.
    void fail(const char* format, ...) CANTORIX_PRINTF_FORMAT;
    // A line of information printed under the test's result.
    void note(const char* format, ...) CANTORIX_PRINTF_FORMAT;
    // Ends the test as skipped (a pass that says why nothing was checked).
    void skip(const std::string& why) { skipped_ = why; }

    bool failed() const { return failures_ > 0; }
    int failures() const { return failures_; }
    const std::string& skipped() const { return skipped_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    const Options& options_;
    std::mt19937_64 rng_;
    std::unique_ptr<host::PluginModule> module_;
    int failures_ = 0;
    std::vector<std::string> lines_;
    std::string skipped_;
};

// ---- 3. The battery -------------------------------------------------------------------------------

struct TestCase {
    const char* name;
    const char* what;
    void (*run)(Context&);
};

// The tests in the order they run.
const std::vector<TestCase>& battery();

// Runs the battery (or the tests named in options.only) and prints to `out`; returns the
// number of failed tests. Throws host::HostError for options that name no test.
int runBattery(const Options& options, std::FILE* out);

// The tests, by group (each file holds one group).
void testLoad(Context&);
void testOpenClose(Context&);
void testInfo(Context&);
void testProcessing(Context&);
void testDenormals(Context&);
void testState(Context&);
void testAutomation(Context&);
void testThreads(Context&);
void testEditor(Context&);

}  // namespace cantorix::validate
