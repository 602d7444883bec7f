// A take streamed through the pitch estimate: the file read in blocks, its channels mixed to
// mono, each frame handed on as it is made, with a progress bar; memory does not grow with the
// file's length. Also the key and scale of a take for render --key auto and --scale auto.
#pragma once

#include <functional>
#include <string>

#include "tools/analysis/pitch_class_profile.h"
#include "tools/analysis/pitch_estimate.h"

namespace cantorix::tools {

struct StreamedTake {
    int sampleRate = 0;
    int64_t frames = 0;       // sample frames of the file
    double hopSeconds = 0;    // between pitch frames
};

// Calls `opened` once the file at `path` is open, then `sink` with every pitch frame of it; stops
// at once when interrupted.
StreamedTake streamPitch(const std::string& path, const std::string& label, bool showBar,
                         const std::function<void(const StreamedTake&)>& opened,
                         const std::function<void(const PitchFrame&)>& sink);

// The best of the plug-in's keys and scales for the take; `key` and `scale` are "auto" or a fixed
// key or scale name (the other is then found). Throws UsageError when nothing is voiced.
struct KeyChoice {
    std::string key, scale;  // as the plug-in names them
    double share = 0;
    std::vector<std::string> report;
};
KeyChoice chooseKey(const std::string& path, const std::string& key, const std::string& scale, bool showBar);

}  // namespace cantorix::tools
