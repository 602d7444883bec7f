// The `validate` command: options and the run (see validate_verb.h).
#include "tools/cli/validate_verb.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tools/host/default_plugin.h"
#include "tools/validate/validator.h"

namespace cantorix::validate {

namespace {

struct UsageProblem {
    std::string text;
};

long long wholeNumber(const std::string& option, const std::string& text, long long lo, long long hi) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || v < lo || v > hi) {
        throw UsageProblem{option + " takes a whole number from " + std::to_string(lo) + " to " +
                           std::to_string(hi) + ", not \"" + text + "\""};
    }
    return v;
}

Options parse(const std::vector<std::string>& args, bool& list, bool& help) {
    Options o;
    o.pluginPath = host::defaultPluginPath();
    o.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) %
             1000000000ull;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageProblem{a + " needs a value"};
            return args[++i];
        };
        if (a == "--plugin") o.pluginPath = value();
        else if (a == "--strictness") o.strictness = static_cast<int>(wholeNumber(a, value(), 1, 10));
        else if (a == "--seed") o.seed = static_cast<uint64_t>(wholeNumber(a, value(), 0, 1LL << 62));
        else if (a == "--test") o.only.push_back(value());
        else if (a == "--timeout") o.timeoutSeconds = static_cast<int>(wholeNumber(a, value(), 1, 86400));
        else if (a == "--no-fork") o.isolate = false;
        else if (a == "--list") list = true;
        else if (a == "--help" || a == "-h") help = true;
        else throw UsageProblem{"unknown option \"" + a + "\""};
    }
    return o;
}

}  // namespace

const char* validateUsage() {
    return "usage: cantorix validate [--plugin PATH] [--strictness 1..10] [--seed N] [--test NAME]...\n"
           "  Loads the plug-in binary through its entry point and runs the validation battery;\n"
           "  each test prints PASS or FAIL, and a closing line counts them.\n"
           "  --plugin PATH      the binary (default: Cantorix.so beside the executable)\n"
           "  --strictness N     1 quick .. 10 everything, demanded exactly (default 5)\n"
           "  --seed N           replays a run: every random choice follows from it (printed)\n"
           "  --test NAME        runs only the named test (repeatable); --list names them\n"
           "  --timeout SECONDS  per test (default 600); --no-fork runs tests in this process\n";
}

int verbValidate(const std::vector<std::string>& args) {
    bool list = false, help = false;
    Options options;
    try {
        options = parse(args, list, help);
    } catch (const UsageProblem& p) {
        std::fprintf(stderr, "cantorix validate: %s\n%s", p.text.c_str(), validateUsage());
        return 2;
    }
    if (help) {
        std::fputs(validateUsage(), stdout);
        return 0;
    }
    if (list) {
        for (const TestCase& t : battery()) std::printf("%-11s %s\n", t.name, t.what);
        return 0;
    }
    try {
        return runBattery(options, stdout) == 0 ? 0 : 1;
    } catch (const host::HostError& e) {
        std::fprintf(stderr, "cantorix validate: %s\n", e.what());
        return 2;
    }
}

}  // namespace cantorix::validate
