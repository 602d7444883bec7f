// The `validate` command: options and the run (see validate_verb.h).
#include "tools/cli/validate_verb.h"

#include <chrono>
#include <cstdio>

#include "tools/cli/args.h"
#include "tools/host/default_plugin.h"
#include "tools/validate/validator.h"

namespace cantorix::validate {

namespace {

Options parse(const std::vector<std::string>& raw, bool& list, bool& help) {
    const tools::CliArgs args(raw, {"--plugin", "--strictness", "--seed", "--test", "--timeout"},
                              {"--no-fork", "--list", "--help", "-h"});
    if (!args.positional().empty()) throw tools::UsageError("unknown option \"" + args.positional()[0] + "\"");
    Options o;
    o.pluginPath = args.value("--plugin", host::defaultPluginPath());
    o.strictness = static_cast<int>(args.integer("--strictness", o.strictness, 1, 10));
    o.seed = args.has("--seed")
                 ? static_cast<uint64_t>(args.integer("--seed", 0, 0, 1LL << 62))
                 : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) %
                       1000000000ull;
    o.only = args.values("--test");
    o.timeoutSeconds = static_cast<int>(args.integer("--timeout", o.timeoutSeconds, 1, 86400));
    o.isolate = !args.has("--no-fork");
    list = args.has("--list");
    help = args.has("--help") || args.has("-h");
    return o;
}

}  // namespace

std::string programName() {
#ifdef _WIN32
    return sizeof(void*) == 8 ? "cantorix-validate64.exe" : "cantorix-validate.exe";
#else
    return "cantorix-validate";
#endif
}

std::string validateUsage(const std::string& program) {
#ifdef _WIN32
    const std::string binary = sizeof(void*) == 8 ? "Cantorix64.dll" : "Cantorix.dll";
    const std::string defaultPlugin = binary + " in this program's folder)\n";
#else
    const std::string defaultPlugin =
        "Cantorix.so beside the executable, else the\n"
        "                     installed one)\n";
#endif
    return "Usage: " + program +
           " [--plugin PATH] [--strictness 1..10] [--seed N] [--test NAME]...\n"
           "  Loads the plug-in binary through its entry point and runs the validation battery;\n"
           "  each test prints PASS, SKIP (nothing could be checked) or FAIL, and a closing line\n"
           "  counts them; the status is 0 when none failed.\n"
           "  --plugin PATH      the binary (default: " +
           defaultPlugin +
           "  --strictness N     1 quick .. 10 everything, demanded exactly (default 5)\n"
           "  --seed N           replays a run: every random choice follows from it (printed)\n"
           "  --test NAME        runs only the named test (repeatable); --list names them\n"
           "  --timeout SECONDS  per test (default 600); --no-fork runs tests in this process\n";
}

int verbValidate(const std::vector<std::string>& args, const std::string& program) {
    bool list = false, help = false;
    Options options;
    try {
        options = parse(args, list, help);
    } catch (const tools::UsageError& e) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), e.what(), validateUsage(program).c_str());
        return 2;
    }
    if (help) {
        std::fputs(validateUsage(program).c_str(), stdout);
        return 0;
    }
    if (list) {
        for (const TestCase& t : battery()) std::printf("%-11s %s\n", t.name, t.what);
        return 0;
    }
    try {
        return runBattery(options, stdout) == 0 ? 0 : 1;
    } catch (const host::HostError& e) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
        return 2;
    }
}

}  // namespace cantorix::validate
