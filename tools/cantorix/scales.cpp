// Named scales and keys as the host knows them.
#include "tools/cantorix/scales.h"

#include "tools/host/note_names.h"

#include <cctype>

#include "tools/host/param_values.h"

namespace cantorix::tools {

namespace {

const char* const kKeys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct NamedScale {
    const char* name;
    int semitones[12];  // ascending from the key, -1 ends the list
};

const NamedScale kScales[] = {
    {"CHROMATIC", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"MAJOR", {0, 2, 4, 5, 7, 9, 11, -1}},
    {"MINOR", {0, 2, 3, 5, 7, 8, 10, -1}},
    {"HARMONIC MINOR", {0, 2, 3, 5, 7, 8, 11, -1}},
    {"MELODIC MINOR", {0, 2, 3, 5, 7, 9, 11, -1}},
    {"WHOLE TONE", {0, 2, 4, 6, 8, 10, -1}},
    {"BLUES", {0, 3, 5, 6, 7, 10, -1}},
    {"ARABIAN", {0, 1, 4, 5, 7, 8, 11, -1}},
    {"DORIAN", {0, 2, 3, 5, 7, 9, 10, -1}},
    {"PHRYGIAN", {0, 1, 3, 5, 7, 8, 10, -1}},
    {"LYDIAN", {0, 2, 4, 6, 7, 9, 11, -1}},
    {"MIXOLYDIAN", {0, 2, 4, 5, 7, 9, 10, -1}},
    {"LOCRIAN", {0, 1, 3, 5, 6, 8, 10, -1}},
};

std::string upper(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (!std::isspace(static_cast<unsigned char>(c)) || (!out.empty() && out.back() != ' ')) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

int findParam(host::PluginInstance& plugin, const std::string& name) {
    for (int i = 0; i < plugin.numParams(); ++i) {
        if (plugin.paramName(i) == name) return i;
    }
    return -1;
}

}  // namespace

int keyFromName(const std::string& name) { return host::pitchClassOfName(name); }

int scaleMaskInC(const std::string& name) {
    const std::string n = upper(name);
    if (n == "MIDI EFFECT" || n == "MIDI CORRECTION") return 0;
    for (const NamedScale& s : kScales) {
        if (n != s.name) continue;
        int mask = 0;
        for (int st : s.semitones) {
            if (st < 0) break;
            mask |= 1 << st;
        }
        return mask;
    }
    return -1;
}

std::string scaleChoiceName(const std::string& name) {
    const std::string n = upper(name);
    if (n == "MIDI EFFECT" || n == "MIDI CORRECTION") return n;
    for (const NamedScale& s : kScales) {
        if (n == s.name) return n;
    }
    return "";
}

const char* keyName(int pitchClass) { return kKeys[((pitchClass % 12) + 12) % 12]; }

int transposeMask(int mask, int key) {
    key = ((key % 12) + 12) % 12;
    return ((mask << key) | (mask >> (12 - key))) & 0xFFF;
}

void selectScale(host::PluginInstance& plugin, const std::string& keyName, const std::string& scaleName) {
    applySetting(plugin, "Select scale=#1");
    applySetting(plugin, "Scale#1=" + scaleName);
    applySetting(plugin, "Key=" + keyName);
}

int activeScaleMask(host::PluginInstance& plugin, std::string* description) {
    const int select = findParam(plugin, "Select scale");
    const int scale1 = findParam(plugin, "Scale#1");
    const int scale2 = findParam(plugin, "Scale#2");
    const int keyParam = findParam(plugin, "Key");
    if (scale1 < 0) return 0;
    const bool second = select >= 0 && scale2 >= 0 && plugin.paramDisplay(select) == "#2";
    const std::string scaleName = plugin.paramDisplay(second ? scale2 : scale1);
    const std::string keyName = keyParam >= 0 ? plugin.paramDisplay(keyParam) : "C";
    if (upper(scaleName).rfind("USER", 0) == 0) {
        int mask = 0;
        for (int k = 0; k < 12; ++k) {
            const int p = findParam(plugin, std::string(second ? "scale2/" : "scale1/") + kKeys[k]);
            if (p >= 0 && plugin.paramDisplay(p) == "on") mask |= 1 << k;
        }
        if (description) *description = std::string("user scale ") + (second ? "#2" : "#1");
        return mask;
    }
    const int inC = scaleMaskInC(scaleName);
    const int key = keyFromName(keyName);
    if (description) *description = (inC > 0 ? keyName + " " : std::string()) + scaleName;
    if (inC <= 0) return 0;
    return transposeMask(inC, key < 0 ? 0 : key);
}

}  // namespace cantorix::tools
