// What a render's MIDI events did to the plug-in's parameters.
#include "tools/media/midi_effects.h"

#include <cstdio>

namespace cantorix::tools {

bool isNoteMessage(uint8_t status) {
    const int type = status & 0xF0;
    return type == 0x80 || type == 0x90;
}

std::string midiKindName(uint8_t status, uint8_t data1, uint8_t data2) {
    switch (status & 0xF0) {
        case 0x80: return "note off";
        case 0x90: return data2 == 0 ? "note off" : "note on";
        case 0xA0: return "key pressure";
        case 0xC0: return "program change";
        case 0xD0: return "channel pressure";
        case 0xE0: return "pitch bend";
        case 0xB0: break;
        default: return "MIDI message";
    }
    switch (data1) {
        case 0: return "bank select";
        case 1: return "modulation wheel";
        case 2: return "breath controller";
        case 7: return "channel volume";
        case 10: return "pan";
        case 11: return "expression";
        case 64: return "sustain pedal";
        case 120: return "all sound off";
        case 121: return "reset all controllers";
        case 123: return "all notes off";
        default: return "controller " + std::to_string(data1);
    }
}

MidiEffects::MidiEffects(host::PluginInstance& plugin)
    : plugin_(plugin), values_(static_cast<size_t>(plugin.numParams() > 0 ? plugin.numParams() : 0)) {}

void MidiEffects::before() {
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = plugin_.getParameter(static_cast<int32_t>(i));
}

void MidiEffects::after(const TimedMidi* events, size_t count, double rate) {
    bool otherThanNotes = false;
    for (size_t e = 0; e < count; ++e) otherThanNotes = otherThanNotes || !isNoteMessage(events[e].status);
    for (size_t i = 0; i < values_.size(); ++i) {
        const float now = plugin_.getParameter(static_cast<int32_t>(i));
        if (now == values_[i]) continue;
        const int param = static_cast<int>(i);
        std::string display = plugin_.paramDisplay(param);
        const std::string label = plugin_.paramLabel(param);
        if (!label.empty()) display += " " + label;
        std::vector<std::string> seen;
        for (size_t e = 0; e < count; ++e) {
            const TimedMidi& m = events[e];
            if (otherThanNotes && isNoteMessage(m.status)) continue;
            const std::string kind = midiKindName(m.status, m.data1, m.data2);
            bool again = false;
            for (const std::string& s : seen) again = again || s == kind;
            if (again) continue;
            seen.push_back(kind);
            const double seconds = static_cast<double>(m.frame) / rate;
            Change* c = nullptr;
            for (Change& x : changes_) {
                if (x.kind == kind && x.param == param) c = &x;
            }
            if (c == nullptr) {
                changes_.push_back({kind, param, seconds, seconds, display, 0});
                c = &changes_.back();
            }
            c->lastSeconds = seconds;
            c->display = display;
            ++c->times;
        }
    }
}

std::vector<std::string> MidiEffects::report() const {
    std::vector<std::string> lines;
    char buf[512];
    for (const Change& c : changes_) {
        const std::string name = plugin_.paramName(c.param);
        if (c.times == 1) {
            std::snprintf(buf, sizeof buf, "MIDI: %s set %s to %s at %.2f s", c.kind.c_str(), name.c_str(),
                          c.display.c_str(), c.firstSeconds);
        } else {
            std::snprintf(buf, sizeof buf, "MIDI: %s set %s %d times from %.2f s to %.2f s, last to %s", c.kind.c_str(),
                          name.c_str(), c.times, c.firstSeconds, c.lastSeconds, c.display.c_str());
        }
        lines.push_back(buf);
    }
    return lines;
}

}  // namespace cantorix::tools
