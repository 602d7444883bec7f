// cantorix: the command-line host. Loads a VST 2 plug-in binary through its entry point and
// renders, inspects, analyses or demonstrates with it. Every failure ends with one line on
// stderr and a non-zero status (1 for bad input or a plug-in problem, 2 for bad usage).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cantorix_version.h"
#include "tools/cli/args.h"
#include "tools/cli/edit_verb.h"
#include "tools/media/interrupt.h"
#include "tools/media/renderer.h"
#include "tools/cli/validate_verb.h"
#include "tools/cli/verbs.h"

int main(int argc, char** argv) {
    using namespace cantorix::tools;
    if (argc < 2) {
        std::fputs(usageText().c_str(), stderr);
        return 2;
    }
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    installInterruptHandlers();
    try {
        if (verb == "render") return verbRender(args);
        if (verb == "info") return verbInfo(args);
        if (verb == "analyze") return verbAnalyze(args);
        if (verb == "demo") return verbDemo(args);
        if (verb == "validate") return cantorix::validate::verbValidate(args);
        if (verb == "edit") return verbEdit(args);
        if (verb == "--version" || verb == "-V") {
            std::printf("cantorix %s\n%s.\nReleased under the %s licence.\n", CANTORIX_VERSION,
                        CANTORIX_COPYRIGHT, CANTORIX_LICENSE);
            return 0;
        }
        if (verb == "--help" || verb == "-h" || verb == "help") {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "cantorix: unknown verb \"%s\" (render, info, analyze, demo, validate, edit; --help lists them, --version)\n",
                     verb.c_str());
        return 2;
    } catch (const Interrupted&) {
        std::fprintf(stderr, "cantorix %s: interrupted; no output written\n", verb.c_str());
        return 128 + gInterruptSignal.load();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cantorix %s: %s\n", verb.c_str(), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cantorix %s: %s\n", verb.c_str(), e.what());
        return gInterrupted.load() ? 128 + gInterruptSignal.load() : 1;
    }
}
