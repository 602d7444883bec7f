#include "tools/cli/plugin_options.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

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

void applyPluginSettings(host::PluginInstance& plugin, const CliArgs& args, bool verbose) {
    if (args.has("--program")) {
        plugin.setProgram(static_cast<int32_t>(args.integer("--program", 0, 0, INT32_MAX)));
    }
    for (const std::string& s : args.values("--set")) {
        const ParameterSetting set = applySetting(plugin, s);
        if (verbose) {
            std::fprintf(stderr, "%s = %s\n", plugin.paramName(set.index).c_str(), set.display.c_str());
        }
    }
}

}  // namespace cantorix::tools
