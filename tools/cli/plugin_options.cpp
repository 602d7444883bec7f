#include "tools/cli/plugin_options.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "tools/host/default_plugin.h"
#include "tools/host/param_values.h"

namespace cantorix::tools {

const std::set<std::string> kCommonValues = {"--plugin"};
const std::set<std::string> kCommonFlags = {"--quiet", "-q", "--help", "-h"};

std::set<std::string> join(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

bool quiet(const CliArgs& a) { return a.has("--quiet") || a.has("-q"); }

int blockSizeOf(const CliArgs& args) { return static_cast<int>(args.integer("--block", 512, 1, 16384)); }

void loadPlugin(LoadedPlugin& out, const CliArgs& args) {
    const bool given = args.has("--plugin");
    const std::string path = given ? args.value("--plugin") : host::defaultPluginPath();
    struct stat st {};
    if (!given && ::stat(path.c_str(), &st) != 0) {
        throw host::HostError(path + ": the plug-in is not built beside cantorix; give --plugin PATH");
    }
    out.module = host::PluginModule::load(path);
    out.plugin = host::PluginInstance::create(*out.module);
}

namespace {

// A number the user gave that the parameter shows otherwise ("442.5" shown as "442"): the
// value it took, for the message.
std::string roundedNote(const std::string& assignment, const std::string& display) {
    const std::string given = assignment.substr(assignment.find('=') + 1);
    char* end = nullptr;
    const double asked = std::strtod(given.c_str(), &end);
    if (end == given.c_str()) return "";
    char* dend = nullptr;
    const double shown = std::strtod(display.c_str(), &dend);
    if (dend == display.c_str() || shown == asked) return "";
    size_t first = given.find_first_not_of(' ');
    return " (" + given.substr(first == std::string::npos ? 0 : first, static_cast<size_t>(end - given.c_str())) +
           " is not a value it takes; set to " + display + ")";
}

}  // namespace

void applyPluginSettings(host::PluginInstance& plugin, const CliArgs& args, bool verbose) {
    if (args.has("--program")) {
        plugin.setProgram(static_cast<int32_t>(args.integer("--program", 0, 0, INT32_MAX)));
    }
    for (const std::string& s : args.values("--set")) {
        const ParameterSetting set = applySetting(plugin, s);
        std::string shown = set.display;
        const std::string label = plugin.paramLabel(set.index);
        if (!label.empty()) shown += " " + label;
        const std::string note = roundedNote(s, set.display);
        if (verbose || (!note.empty() && !quiet(args))) {
            std::fprintf(stderr, "%s = %s%s\n", plugin.paramName(set.index).c_str(), shown.c_str(), note.c_str());
        }
    }
}

}  // namespace cantorix::tools
