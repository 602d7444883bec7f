// The framework's test plug-in (tests/framework) as a loadable plug-in binary with an editor, so
// that the validation battery can run against a plug-in of our framework through its exported
// entry point, as it does against the real binaries.
#include "tests/framework/test_plugin.h"

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
    return testplug::entryWithEditor(host);
}
