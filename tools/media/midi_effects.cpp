// What a render's MIDI events did to the plug-in's parameters.
#include "tools/media/midi_effects.h"

#include <cstdio>
#include <exception>

#include "tools/host/event_list.h"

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
    : plugin_(plugin),
      values_(static_cast<size_t>(plugin.numParams() > 0 ? plugin.numParams() : 0)),
      blocksChanged_(values_.size(), 0) {}

std::vector<bool> MidiEffects::probe(const TimedMidi& m) {
    if (probeFailed_) return {};
    try {
        if (!probe_) {
            probe_ = host::PluginInstance::create(plugin_.module());
            probe_->setSampleRate(plugin_.state().sampleRate.load());
            probe_->setBlockSize(1);
            probe_->resume();
        }
        if (plugin_.numPrograms() > 0) probe_->setProgram(plugin_.program());
        for (size_t i = 0; i < values_.size(); ++i) probe_->setParameter(static_cast<int32_t>(i), values_[i]);
        host::EventList events;
        events.addMidi(0, m.status, m.data1, m.data2);
        probe_->processEvents(events.list());
        const int ins = probe_->numInputs() > 0 ? probe_->numInputs() : 0;
        const int outs = probe_->numOutputs() > 0 ? probe_->numOutputs() : 0;
        std::vector<float> in(static_cast<size_t>(ins), 0.0f), out(static_cast<size_t>(outs), 0.0f);
        std::vector<float*> inPtrs, outPtrs;
        for (float& x : in) inPtrs.push_back(&x);
        for (float& x : out) outPtrs.push_back(&x);
        probe_->process(inPtrs.data(), outPtrs.data(), 1);
        std::vector<bool> changed(values_.size());
        for (size_t i = 0; i < values_.size(); ++i)
            changed[i] = probe_->getParameter(static_cast<int32_t>(i)) != values_[i];
        return changed;
    } catch (const std::exception&) {
        // A plug-in that cannot be opened twice: the block's kinds are all named.
        probe_.reset();
        probeFailed_ = true;
        return {};
    }
}

void MidiEffects::before() {
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = plugin_.getParameter(static_cast<int32_t>(i));
}

void MidiEffects::after(const TimedMidi* events, size_t count, double rate) {
    bool otherThanNotes = false;
    for (size_t e = 0; e < count; ++e) otherThanNotes = otherThanNotes || !isNoteMessage(events[e].status);
    // The block's kinds, each with its first message.
    std::vector<std::string> kinds;
    std::vector<const TimedMidi*> firsts;
    for (size_t e = 0; e < count; ++e) {
        const TimedMidi& m = events[e];
        if (otherThanNotes && isNoteMessage(m.status)) continue;
        const std::string kind = midiKindName(m.status, m.data1, m.data2);
        bool again = false;
        for (const std::string& s : kinds) again = again || s == kind;
        if (again) continue;
        kinds.push_back(kind);
        firsts.push_back(&m);
    }
    std::vector<std::vector<bool>> probed;  // per kind, made when a change needs it
    for (size_t i = 0; i < values_.size(); ++i) {
        const float now = plugin_.getParameter(static_cast<int32_t>(i));
        if (now == values_[i]) continue;
        const int param = static_cast<int>(i);
        ++blocksChanged_[i];
        std::string display = plugin_.paramDisplay(param);
        const std::string label = plugin_.paramLabel(param);
        if (!label.empty()) display += " " + label;
        // With several kinds in the block, those that change the parameter alone.
        std::vector<bool> named(kinds.size(), true);
        if (kinds.size() > 1) {
            if (probed.empty())
                for (const TimedMidi* m : firsts) probed.push_back(probe(*m));
            bool any = false;
            for (size_t k = 0; k < kinds.size(); ++k) {
                named[k] = i < probed[k].size() && probed[k][i];
                any = any || named[k];
            }
            if (!any) named.assign(kinds.size(), true);
        }
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (!named[k]) continue;
            const std::string& kind = kinds[k];
            const TimedMidi& m = *firsts[k];
            const double seconds = static_cast<double>(m.frame) / rate;
            Change* c = nullptr;
            for (Change& x : changes_) {
                if (x.kind == kind && x.param == param) c = &x;
            }
            if (c == nullptr) {
                changes_.push_back({kind, param, m.frame, seconds, seconds, display, 0});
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

std::vector<std::string> MidiEffects::warnings(int blockFrames) const {
    std::vector<std::string> lines;
    for (size_t i = 0; i < values_.size(); ++i) {
        const int param = static_cast<int>(i);
        if (blocksChanged_[i] != 1 || plugin_.paramName(param) != "Ratio") continue;
        if (plugin_.getParameter(param) != 0.0f) continue;
        std::string kinds;
        bool atStart = false;
        for (const Change& c : changes_) {
            if (c.param != param) continue;
            atStart = atStart || c.firstFrame < blockFrames;
            kinds += (kinds.empty() ? "" : " and ") + c.kind;
        }
        if (!atStart) continue;
        lines.push_back("warning: the MIDI file's " + kinds + " kept " + plugin_.paramName(param) + " at " +
                        plugin_.paramDisplay(param) + " " + plugin_.paramLabel(param) +
                        " for the whole file, so nothing is corrected; --midi-notes-only passes only the notes");
    }
    return lines;
}

}  // namespace cantorix::tools
