// What the plug-in's MIDI output must send for a signal, worked out apart from the plug-in: the
// engine's own tracker runs over the signal sample by sample, and at each sample where it reports
// a change the note is the nearest whole note of its pitch (none while unvoiced), in the default
// tuning (A4 = 440 Hz). Every format's test host compares its output with this list (later by
// the delay the format reports), position for position, so an event that lands on another
// sample fails.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "signals.h"
#include "vst/NoteNumber.h"
#include "vst/PITCHTRACK.h"

namespace heardref {

struct NoteEvent {
    int64_t frame;  // from the start of the signal
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
    bool operator==(const NoteEvent& o) const {
        return frame == o.frame && status == o.status && note == o.note && velocity == o.velocity;
    }
};

inline std::ostream& operator<<(std::ostream& os, const NoteEvent& e) {
    return os << "{" << e.frame << ", 0x" << std::hex << int(e.status) << std::dec << ", "
              << int(e.note) << ", " << int(e.velocity) << "}";
}

// The notes the plug-in hears in `mono`, on MIDI channel `channel` (1..16), velocity 100 for a
// note-on and 64 for a note-off, with A4 tuned to `calibration` Hz.
inline std::vector<NoteEvent> expectedNotes(const std::vector<float>& mono, float rate,
                                            int channel = 1, int calibration = 440) {
    const auto offset = static_cast<float>(NoteNumber::semitonesAbove440(calibration));
    PitchTracker t;
    t.init(rate);
    std::vector<NoteEvent> out;
    int sounding = -1;
    const auto ch = static_cast<uint8_t>(channel - 1);
    for (size_t i = 0; i < mono.size(); ++i) {
        if (!t.tick(mono[i])) continue;
        const float pitch = t.unvoiced || t.pitch == 0.0f ? 0.0f : t.pitch - offset;
        const int note = pitch > 0.0f ? int(std::floor(pitch + 0.5f)) : -1;
        if (note == sounding) continue;
        if (sounding >= 0)
            out.push_back({int64_t(i), uint8_t(0x80 | ch), uint8_t(sounding), 64});
        if (note >= 0) out.push_back({int64_t(i), uint8_t(0x90 | ch), uint8_t(note), 100});
        sounding = note;
    }
    return out;
}

// A short phrase of held notes with known starts: A4, then C5 legato, a rest, then E4, a rest.
struct Phrase {
    std::vector<float> samples;
    std::vector<int64_t> starts;  // the first sample of each note
    std::vector<int> notes;
};

inline Phrase notePhrase(double rate = 44100.0) {
    const struct {
        double hz;
        double seconds;  // 0 Hz: silence
    } parts[] = {{0, 0.2}, {440.0, 0.4}, {523.251, 0.4}, {0, 0.3}, {329.628, 0.4}, {0, 0.3}};
    Phrase p;
    for (const auto& part : parts) {
        const int n = int(part.seconds * rate);
        if (part.hz > 0) {
            p.starts.push_back(int64_t(p.samples.size()));
            p.notes.push_back(int(std::lround(69.0 + 12.0 * std::log2(part.hz / 440.0))));
            const std::vector<float> tone = testsig::voicedTone(part.hz, n, rate);
            p.samples.insert(p.samples.end(), tone.begin(), tone.end());
        } else {
            p.samples.insert(p.samples.end(), size_t(n), 0.0f);
        }
    }
    return p;
}

// The events as a format sends them: each `delay` frames later, the delay the format reports to
// the host, so that after the host's compensation they land on the reference's samples.
inline std::vector<NoteEvent> delayed(std::vector<NoteEvent> events, int64_t delay) {
    for (NoteEvent& e : events) e.frame += delay;
    return events;
}

// The events as the reference lists them, from format-specific records.
template <typename T, typename F>
std::vector<NoteEvent> convert(const std::vector<T>& events, F f) {
    std::vector<NoteEvent> out;
    for (const T& e : events) out.push_back(f(e));
    return out;
}

}  // namespace heardref
