// Setting a plug-in's parameters by its own names and display texts.
#include "tools/host/param_values.h"

#include "tools/host/note_names.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace cantorix::tools {

namespace {

constexpr int kSteps = 2000;          // samples of the normalised range
constexpr size_t kMaxDiscrete = 128;  // more distinct texts than this: a continuous parameter

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool sameText(const std::string& a, const std::string& b) { return lower(trim(a)) == lower(trim(b)); }

// A whole text read as a number (blanks around it allowed).
bool parseNumber(const std::string& text, double& out) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
}

}  // namespace

ParameterValues::ParameterValues(host::PluginInstance& plugin, int index)
    : plugin_(plugin), index_(index) {
    name_ = plugin.paramName(index);
    label_ = trim(plugin.paramLabel(index));
    const float saved = plugin.getParameter(index);
    for (int k = 0; k <= kSteps; ++k) {
        const float v = static_cast<float>(k) / kSteps;
        plugin.setParameter(index, v);
        std::string text = trim(plugin.paramDisplay(index));
        if (!ranges_.empty() && ranges_.back().text == text) {
            ranges_.back().high = v;
        } else {
            ranges_.push_back({text, v, v});
        }
    }
    plugin.setParameter(index, saved);
    // Texts that come back after others (a display that is not monotonic) keep their first range.
    std::vector<DisplayRange> unique;
    for (const DisplayRange& r : ranges_) {
        bool seen = false;
        for (const DisplayRange& u : unique) seen = seen || u.text == r.text;
        if (!seen) unique.push_back(r);
    }
    discrete_ = unique.size() <= kMaxDiscrete;
    numeric_ = true;
    for (const DisplayRange& r : ranges_) {
        double x;
        numeric_ = numeric_ && parseNumber(r.text, x);
    }
    ranges_ = std::move(unique);
}

std::string ParameterValues::describe() const {
    if (numeric_ && (!discrete_ || ranges_.size() > 16)) {
        std::string unit = label_.empty() ? "" : " " + label_;
        return "a number from " + ranges_.front().text + " to " + ranges_.back().text + unit;
    }
    std::string list;
    for (const DisplayRange& r : ranges_) list += (list.empty() ? "" : ", ") + r.text;
    return list;
}

float ParameterValues::refineEdge(float inside, float outside, const std::string& text) {
    // Bisection towards the last value that still shows `text`.
    const float saved = plugin_.getParameter(index_);
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (inside + outside);
        if (mid == inside || mid == outside) break;
        plugin_.setParameter(index_, mid);
        if (trim(plugin_.paramDisplay(index_)) == text) inside = mid;
        else outside = mid;
    }
    plugin_.setParameter(index_, saved);
    return inside;
}

float ParameterValues::matchNumber(double target) {
    // The sampled displays are numbers; find the neighbouring samples around the target and
    // bisect between them for the value whose display is nearest.
    const float saved = plugin_.getParameter(index_);
    auto shownAt = [&](float v) {
        plugin_.setParameter(index_, v);
        double x = 0;
        parseNumber(plugin_.paramDisplay(index_), x);
        return x;
    };
    float lo = 0, hi = 1;
    double dlo = shownAt(lo), dhi = shownAt(hi);
    const bool rising = dhi >= dlo;
    const double minShown = rising ? dlo : dhi, maxShown = rising ? dhi : dlo;
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(maxShown - minShown));
    if (target < minShown - tolerance || target > maxShown + tolerance) {
        plugin_.setParameter(index_, saved);
        throw host::HostError("");
    }
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (mid == lo || mid == hi) break;
        const double d = shownAt(mid);
        if ((d < target) == rising) {
            lo = mid;
            dlo = d;
        } else {
            hi = mid;
            dhi = d;
        }
    }
    plugin_.setParameter(index_, saved);
    return std::fabs(dlo - target) <= std::fabs(dhi - target) ? lo : hi;
}

float ParameterValues::resolve(const std::string& requested) {
    std::string value = trim(requested);
    // A value may carry the parameter's unit ("80%", "440 Hz").
    if (!label_.empty() && value.size() > label_.size() &&
        sameText(value.substr(value.size() - label_.size()), label_)) {
        const std::string bare = trim(value.substr(0, value.size() - label_.size()));
        double x;
        if (parseNumber(bare, x)) value = bare;
    }
    for (size_t i = 0; i < ranges_.size(); ++i) {
        const DisplayRange& r = ranges_[i];
        if (!sameText(r.text, value)) continue;
        // The middle of the values showing this text, with its exact edges found by bisection;
        // the ends of the range are taken as they are.
        if (r.low == 0.0f) return 0.0f;
        if (r.high == 1.0f) return 1.0f;
        const float step = 1.0f / kSteps;
        const float low = refineEdge(r.low, r.low - step, r.text);
        const float high = refineEdge(r.high, r.high + step, r.text);
        return 0.5f * (low + high);
    }
    // A note name in another spelling than the plug-in's ("Bb", "bb" for "A#"): the one
    // choice that names the same pitch class.
    const int pitchClass = host::pitchClassOfName(value);
    if (discrete_ && pitchClass >= 0) {
        for (const DisplayRange& r : ranges_) {
            if (host::pitchClassOfName(r.text) == pitchClass && !sameText(r.text, value)) return resolve(r.text);
        }
    }
    double target;
    if (numeric_ && parseNumber(value, target)) {
        try {
            return matchNumber(target);
        } catch (const host::HostError&) {
        }
    }
    throw host::HostError(name_ + ": no value \"" + requested + "\"; valid values: " + describe());
}

int findParameter(host::PluginInstance& plugin, const std::string& name) {
    std::string names;
    for (int i = 0; i < plugin.numParams(); ++i) {
        const std::string n = plugin.paramName(i);
        if (sameText(n, name)) return i;
        names += (names.empty() ? "" : ", ") + n;
    }
    if (plugin.numParams() == 0) throw host::HostError("unknown parameter \"" + name + "\": the plug-in has no parameters");
    throw host::HostError("unknown parameter \"" + name + "\"; the plug-in's parameters: " + names);
}

ParameterSetting applySetting(host::PluginInstance& plugin, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || trim(assignment.substr(0, eq)).empty()) {
        throw host::HostError("--set \"" + assignment + "\": expected NAME=VALUE");
    }
    const int index = findParameter(plugin, trim(assignment.substr(0, eq)));
    ParameterValues values(plugin, index);
    const float v = values.resolve(assignment.substr(eq + 1));
    plugin.setParameter(index, v);
    return {index, v, plugin.paramDisplay(index)};
}

}  // namespace cantorix::tools
