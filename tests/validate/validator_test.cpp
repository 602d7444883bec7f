// Tests of the validation battery itself: on a fixture plug-in that is correct but for one
// chosen fault, exactly the test meant to catch that fault fails (a table of faults); a correct
// plug-in passes everything; the same seed gives the same run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tools/validate/validator.h"

namespace {

using cantorix::validate::Options;
using cantorix::validate::runBattery;

struct BatteryRun {
    int failed = 0;
    std::set<std::string> failing;
    std::string output;
};

BatteryRun validate(const std::string& fault, int strictness = 10, uint64_t seed = 42) {
    if (fault.empty()) ::unsetenv("CANTORIX_FAULT");
    else ::setenv("CANTORIX_FAULT", fault.c_str(), 1);
    Options o;
    o.pluginPath = FAULTY_PLUGIN;
    o.strictness = strictness;
    o.seed = seed;
    o.timeoutSeconds = 120;
    std::FILE* out = std::tmpfile();
    BatteryRun r;
    r.failed = runBattery(o, out);
    std::rewind(out);
    char line[1024];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        r.output += line;
        char name[64];
        if (std::sscanf(line, "FAIL  %63s", name) == 1) r.failing.insert(name);
    }
    std::fclose(out);
    ::unsetenv("CANTORIX_FAULT");
    return r;
}

TEST(Validator, CorrectPluginPassesEverything) {
    const BatteryRun r = validate("");
    EXPECT_EQ(r.failed, 0) << r.output;
    // The fixture has no editor: that test checks nothing and is counted as skipped.
    EXPECT_NE(r.output.find("8 passed, 1 skipped, 0 failed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SKIP  editor      the plug-in has no editor"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("seed 42"), std::string::npos);
}

TEST(Validator, EachFaultFailsItsTest) {
    static const struct {
        const char* fault;
        const char* test;
    } kCases[] = {
        {"nan-output", "processing"},
        {"denormal-tail", "denormals"},
        {"name-overflow", "info"},
        {"quantized", "state"},
        {"lost-program", "state"},
        {"accumulate-replaces", "processing"},
        {"shared-state", "open-close"},
        {"nan-parameter", "automation"},
        {"crash-on-tiny-block", "processing"},
        {"lost-thread-change", "threads"},
    };
    for (const auto& c : kCases) {
        const BatteryRun r = validate(c.fault);
        EXPECT_EQ(r.failing.count(c.test), 1u) << c.fault << ":\n"
                                               << r.output;
        EXPECT_GE(r.failed, 1) << c.fault;
        if (std::string(c.fault) == "crash-on-tiny-block") {
            // A crash, or in a sanitizer build the sanitizer's report and exit.
            EXPECT_TRUE(r.output.find("crashed") != std::string::npos ||
                        r.output.find("ended with status") != std::string::npos)
                << r.output;
        }
    }
}

TEST(Validator, SameSeedSameRun) {
    // Everything but the thread test's counts of calls, which follow the interleaving.
    auto withoutCounts = [](std::string s) {
        const size_t at = s.find("automation calls");
        if (at != std::string::npos) s.erase(s.rfind('\n', at), s.find('\n', at) - s.rfind('\n', at));
        return s;
    };
    const BatteryRun a = validate("quantized", 4, 7);
    const BatteryRun b = validate("quantized", 4, 7);
    EXPECT_EQ(withoutCounts(a.output), withoutCounts(b.output));
    EXPECT_EQ(a.failing, b.failing);
    EXPECT_EQ(a.failing.count("state"), 1u);
}

TEST(Validator, UnknownTestNameIsAnError) {
    Options o;
    o.pluginPath = FAULTY_PLUGIN;
    o.only = {"no-such-test"};
    EXPECT_THROW(runBattery(o, stdout), cantorix::host::HostError);
}

}  // namespace
