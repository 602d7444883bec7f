// Cantorix's own editor drawn headless into a PNG file, for `cantorix edit --snapshot`: a twin of
// the plug-in object (linked from the plug-in's sources) takes the parameter values of a loaded
// Cantorix binary, so that names and display texts were resolved by the binary exactly as for
// the other verbs. The one part of the host that links the plug-in's classes.
#pragma once

#include <string>
#include <vector>

#include "tools/host/plugin_host.h"

namespace cantorix::tools {

// Draws the editor with `plugin`'s current values, after playing `input` (two channels at
// `sampleRate`, or none) through the twin once so that the meter shows the pitch of its end,
// and writes it to `path`. Throws host::HostError when `plugin` is not Cantorix or the file cannot
// be written. Returns the image's width and height through the last two arguments.
void writeEditorSnapshot(host::PluginInstance& plugin, std::vector<std::vector<float>> input,
                         int sampleRate, const std::string& path, int& width, int& height);

}  // namespace cantorix::tools
