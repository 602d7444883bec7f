// cantorix: the command-line host. Loads a VST 2 plug-in binary through its entry point and
// renders, inspects, analyses or demonstrates with it. Every failure ends with one line on
// stderr and a non-zero status (1 for bad input or a plug-in problem, 2 for bad usage).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/cli/args.h"
#include "tools/cli/edit_verb.h"
#include "tools/media/renderer.h"
#include "tools/cli/validate_verb.h"
#include "tools/cli/verbs.h"

namespace {

void onSignal(int) { cantorix::tools::gInterrupted.store(true); }

void installSignalHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cantorix::tools;
    if (argc < 2) {
        std::fputs(usageText(), stderr);
        return 2;
    }
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    installSignalHandlers();
    try {
        if (verb == "render") return verbRender(args);
        if (verb == "info") return verbInfo(args);
        if (verb == "analyze") return verbAnalyze(args);
        if (verb == "demo") return verbDemo(args);
        if (verb == "validate") return cantorix::validate::verbValidate(args);
        if (verb == "edit") return verbEdit(args);
        if (verb == "--help" || verb == "-h" || verb == "help") {
            std::fputs(usageText(), stdout);
            std::fputs(editUsageText(), stdout);
            return 0;
        }
        std::fprintf(stderr, "cantorix: unknown verb \"%s\" (render, info, analyze, demo, validate, edit; --help lists them)\n",
                     verb.c_str());
        return 2;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cantorix %s: %s\n", verb.c_str(), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cantorix %s: %s\n", verb.c_str(), e.what());
        return gInterrupted.load() ? 130 : 1;
    }
}
