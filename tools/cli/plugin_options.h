// What the verbs share: the options every verb takes, and the one step that opens the plug-in
// with --plugin, --program and --set.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "tools/cli/args.h"
#include "tools/host/plugin_host.h"

namespace cantorix::tools {

// Options of every verb: --plugin PATH; --quiet, --help.
extern const std::set<std::string> kCommonValues;
extern const std::set<std::string> kCommonFlags;
std::set<std::string> join(std::set<std::string> a, const std::set<std::string>& b);
bool quiet(const CliArgs& a);
// --block N, 512 by default.
int blockSizeOf(const CliArgs& args);

// A loaded plug-in and its instance, in the order they must be destroyed.
struct LoadedPlugin {
    std::unique_ptr<host::PluginModule> module;
    std::unique_ptr<host::PluginInstance> plugin;
    ~LoadedPlugin() {
        plugin.reset();
        module.reset();
    }
};

// The plug-in of --plugin PATH, or the default one (host::defaultPluginPath()), which must then
// exist. Throws host::HostError.
void loadPlugin(LoadedPlugin& out, const CliArgs& args);

// Program first (--program N), then the --set values in the order given. `verbose`: each value as
// the plug-in shows it, on stderr; otherwise only the values that were rounded (unless --quiet).
// Throws host::HostError for an unknown name or value.
void applyPluginSettings(host::PluginInstance& plugin, const CliArgs& args, bool verbose);

}  // namespace cantorix::tools
