// Transcribed notes as MIDI messages.
#include "tools/analysis/notes_to_midi.h"

#include <algorithm>
#include <cmath>

namespace cantorix::tools {

int velocityOfLevel(float rms) {
    if (!(rms > 0)) return 1;
    const double db = 20 * std::log10(static_cast<double>(rms));
    return std::clamp(static_cast<int>(std::lround(1 + 126 * (db + 60) / 60)), 1, 127);
}

std::vector<MidiMessage> notesToMidi(const std::vector<TranscribedNote>& notes, const NotesToMidiOptions& o) {
    const uint8_t ch = static_cast<uint8_t>(std::clamp(o.channel, 1, 16) - 1);
    std::vector<MidiMessage> out;
    auto cc = [&](double t, uint8_t n, uint8_t v) { out.push_back({t, static_cast<uint8_t>(0xB0 | ch), n, v}); };
    auto bend = [&](double t, int value) {
        value = std::clamp(value, 0, 16383);
        out.push_back({t, static_cast<uint8_t>(0xE0 | ch), static_cast<uint8_t>(value & 0x7F),
                       static_cast<uint8_t>(value >> 7)});
    };
    const int range = std::clamp(o.bendRange, 1, 24);
    if (o.bend) {
        // Pitch-bend range: RPN 0 = range semitones, then the null RPN.
        cc(0, 101, 0);
        cc(0, 100, 0);
        cc(0, 6, static_cast<uint8_t>(range));
        cc(0, 38, 0);
        cc(0, 101, 127);
        cc(0, 100, 127);
    }
    auto bendValue = [&](double semitones) { return static_cast<int>(std::lround(8192 + semitones / range * 8192)); };
    for (const TranscribedNote& n : notes) {
        const uint8_t key = static_cast<uint8_t>(std::clamp(n.note, 0, 127));
        if (o.bend) {
            // The bend of each frame, from the note's onset, when it moved far enough.
            double sent = 1e9;
            for (size_t i = 0; i < n.curve.size(); ++i) {
                const double dev = n.curve[i].second - n.note;
                if (std::fabs(dev - sent) * 100 < o.bendStepCents) continue;
                const double at = i == 0 ? n.onset : std::min(n.offset, std::max(n.onset, n.curve[i].first));
                bend(at, bendValue(dev));
                sent = dev;
            }
        }
        out.push_back({n.onset, static_cast<uint8_t>(0x90 | ch), key, static_cast<uint8_t>(velocityOfLevel(n.level))});
        out.push_back({n.offset, static_cast<uint8_t>(0x80 | ch), key, 64});
    }
    if (o.bend && !notes.empty()) bend(notes.back().offset, 8192);
    // In time order; at one time, a note-off before what starts there.
    std::stable_sort(out.begin(), out.end(), [](const MidiMessage& a, const MidiMessage& b) {
        if (a.seconds != b.seconds) return a.seconds < b.seconds;
        return (a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80;
    });
    return out;
}

}  // namespace cantorix::tools
