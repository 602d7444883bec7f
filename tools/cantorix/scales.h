// Named scales and keys as the host knows them, for drawing a report's note grid and judging
// how far a voice sits from the notes of a scale. Scale names are the choice texts a plug-in
// shows ("MAJOR", "HARMONIC MINOR"); the plug-in itself remains the authority on what it does.
#pragma once

#include <string>

#include "tools/host/plugin_host.h"

namespace cantorix::tools {

// Pitch class 0..11 of a key name ("C", "D#", "Eb"; case ignored), or -1.
int keyFromName(const std::string& name);
// The key name of pitch class 0..11 as the plug-in spells it ("C", "C#", ... "B").
const char* keyName(int pitchClass);
// 12-bit mask in key C of a named scale, or -1 for an unknown name (0 for the MIDI modes,
// which have no fixed notes).
int scaleMaskInC(const std::string& name);
// The choice name of a scale as the plug-in spells it ("harmonic  minor" gives "HARMONIC MINOR"),
// or "" for an unknown name.
std::string scaleChoiceName(const std::string& name);
// Rotates a mask in C up to `key`.
int transposeMask(int maskInC, int key);

// The notes a plug-in with this system's parameter names ("Select scale", "Scale#1",
// "Scale#2", "Key", "scale1/C"..., "scale2/B") corrects to, from its current displays.
// 0 when the plug-in has no such parameters or a MIDI mode is active.
int activeScaleMask(host::PluginInstance& plugin, std::string* description = nullptr);

// Makes the plug-in correct to `scaleName` in `keyName` through its own parameter names and
// display texts (the first scale slot, then its scale, then the key), so that a name it does not
// know is reported by it. Throws host::HostError.
void selectScale(host::PluginInstance& plugin, const std::string& keyName, const std::string& scaleName);

}  // namespace cantorix::tools
