// Every test plug-in the build makes has an identity of its own: a unique ID other than
// Cantorix's and a name that says it is a test, so that a host scanning the build folder never
// takes one for Cantorix (TEST_PLUGINS: the loadable test plug-ins, separated by ':').
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/host/plugin_host.h"

using namespace cantorix::host;

namespace {

struct Identity {
    int32_t id;
    std::string name;
};

Identity identityOf(const std::string& path) {
    auto module = PluginModule::load(path);
    auto plugin = PluginInstance::create(*module);
    return {plugin->effect()->uniqueID, plugin->effectName()};
}

std::vector<std::string> testPlugins() {
    std::vector<std::string> out;
    std::stringstream list(TEST_PLUGINS);
    for (std::string path; std::getline(list, path, ':');)
        if (!path.empty()) out.push_back(path);
    return out;
}

}  // namespace

TEST(TestPluginIdentity, NoTestPluginPassesForCantorix) {
    const Identity cantorix = identityOf(CANTORIX_SO);
    const std::vector<std::string> plugins = testPlugins();
    ASSERT_GE(plugins.size(), 4u);
    for (const std::string& path : plugins) {
        SCOPED_TRACE(path);
        const Identity test = identityOf(path);
        EXPECT_NE(test.id, cantorix.id);
        EXPECT_NE(test.name, cantorix.name);
        EXPECT_NE(test.name.find("Test"), std::string::npos) << test.name;
    }
}
