// Setting a plug-in's parameters by its own names and display texts, as a user reads them in a
// host: "Key=D#", "Scale#1=HARMONIC MINOR", "Ratio=80", "Inhibit=on".
//
// The values a parameter can show are found by asking the plug-in for its display text over
// the whole normalised range; a choice, a whole number or an on/off switch is then matched by
// its text, and any numeric display also by number (the nearest value that shows it).
#pragma once

#include <string>
#include <vector>

#include "tools/host/plugin_host.h"

namespace cantorix::tools {

// One display text and the normalised values that show it.
struct DisplayRange {
    std::string text;
    float low = 0;   // first sampled value showing it
    float high = 0;  // last sampled value showing it
};

// The displays of one parameter over its range.
class ParameterValues {
public:
    ParameterValues(host::PluginInstance& plugin, int index);

    const std::vector<DisplayRange>& ranges() const { return ranges_; }
    // A parameter with few distinct texts (choices, switches, small whole-number ranges).
    bool discrete() const { return discrete_; }
    bool numeric() const { return numeric_; }
    // The valid values for an error message or a listing: the texts, or the numeric range.
    std::string describe() const;

    // The normalised value that makes the plug-in show `value`; throws host::HostError listing
    // the valid values when none does.
    float resolve(const std::string& value);

private:
    float refineEdge(float inside, float outside, const std::string& text);
    float matchNumber(double target);

    host::PluginInstance& plugin_;
    int index_;
    std::string name_;
    std::string label_;
    std::vector<DisplayRange> ranges_;
    bool discrete_ = false;
    bool numeric_ = false;
};

// Index of the parameter named `name` (case and surrounding blanks ignored); throws
// host::HostError listing the plug-in's parameter names when there is none.
int findParameter(host::PluginInstance& plugin, const std::string& name);

struct ParameterSetting {
    int index;
    float value;
    std::string display;  // what the plug-in shows after the change
};

// Applies "NAME=VALUE" to the plug-in. Throws host::HostError for a malformed text, an unknown
// name or a value the parameter cannot show.
ParameterSetting applySetting(host::PluginInstance& plugin, const std::string& assignment);

}  // namespace cantorix::tools
