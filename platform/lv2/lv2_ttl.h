// The bundle's description, written from the binding (identity, parameter model, display
// ports) at build time: manifest.ttl and the plug-in's own .ttl. Never written by hand, so the
// ports always match the parameter table. Build-time tool code (allocates, any thread).
#pragma once

#include <string>

#include "platform/lv2/lv2_binding.h"

namespace lv2 {

std::string manifestTtl(const PluginBinding& binding);
std::string pluginTtl(const PluginBinding& binding);

// Writes both into the folder `bundleDir` (which must exist); false with a message on failure.
bool writeBundleDescription(const PluginBinding& binding, const std::string& bundleDir,
                            std::string& error);

}  // namespace lv2
