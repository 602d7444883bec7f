// The bundle's description, written from the binding (identity, parameter model, display
// ports) at build time: manifest.ttl and the plug-in's own .ttl. Never written by hand, so the
// ports always match the parameter table. One bundle may hold several plug-ins (each with its
// own URI, UI and description file), all listed by the one manifest. Build-time tool code
// (allocates, any thread).
#pragma once

#include <string>
#include <vector>

#include "platform/lv2/lv2_binding.h"

namespace lv2 {

std::string manifestTtl(const std::vector<const PluginBinding*>& bindings);
std::string pluginTtl(const PluginBinding& binding);

// Writes the manifest and each plug-in's description into the folder `bundleDir` (which must
// exist); false with a message on failure.
bool writeBundleDescription(const std::vector<const PluginBinding*>& bindings,
                            const std::string& bundleDir, std::string& error);

}  // namespace lv2
