// Synthetic sung takes with known notes, for scoring the transcription: steps, legato lines,
// long notes with wide vibrato, scooped onsets, repeated notes after breaths, and rests, each
// as the notes the voice was asked to sing (the reference) and the voice itself.
#pragma once

#include <string>
#include <vector>

#include "tests/host/transcription_score.h"
#include "tools/analysis/voice_synth.h"

namespace hosttest {

struct Take {
    std::string name;
    std::vector<cantorix::tools::SungNote> notes;
    cantorix::tools::VoiceOptions voice;
    std::vector<int> intended;  // the in-tune note of each sung note
};

// Onsets and offsets of the sung notes as the voice synthesis places them.
inline std::vector<RefNote> referenceNotes(const Take& t) {
    std::vector<RefNote> out;
    double at = t.voice.leadSeconds;
    for (size_t i = 0; i < t.notes.size(); ++i) {
        out.push_back({at, at + t.notes[i].seconds, static_cast<double>(t.intended[i])});
        at += t.notes[i].seconds + t.notes[i].restAfter;
    }
    return out;
}

inline Take makeTake(std::string name, const std::vector<std::pair<int, double>>& notes, double rest,
                     const std::vector<double>& cents = {}) {
    Take t;
    t.name = std::move(name);
    const char vowels[] = {'a', 'e', 'i', 'o', 'u'};
    for (size_t i = 0; i < notes.size(); ++i) {
        const double off = cents.empty() ? 0 : cents[i % cents.size()] / 100.0;
        t.notes.push_back({notes[i].first + off, notes[i].second, vowels[i % 5], rest});
        t.intended.push_back(notes[i].first);
    }
    t.notes.back().restAfter = 0;
    return t;
}

inline std::vector<Take> transcriptionTakes() {
    std::vector<Take> takes;
    // Steps: a scale up and down, each note detached by a short breath.
    takes.push_back(makeTake("steps", {{60, .3}, {62, .3}, {64, .3}, {65, .3}, {67, .3}, {69, .3}, {71, .3}, {72, .5}, {71, .3}, {69, .3}, {67, .3}, {65, .3}, {64, .3}, {62, .3}, {60, .6}},
                             0.12));
    // Legato: leaps and steps joined by glides, 20 to 40 cents off.
    takes.push_back(makeTake("legato", {{57, .4}, {60, .25}, {64, .5}, {62, .3}, {67, .6}, {65, .25}, {64, .25}, {60, .4}, {62, .35}, {57, .8}},
                             0, {+25, -30, +38, -22, +31, -40, +20, -27}));
    // Vibrato: long notes with a wide vibrato (a semitone from peak to peak), two of them joined.
    {
        Take t = makeTake("vibrato", {{62, 1.6}, {66, 1.8}, {69, 2.0}, {67, 1.5}}, 0.2);
        t.notes[1].restAfter = 0;
        t.voice.vibratoCents = 50;
        t.voice.vibratoOnset = 0.15;
        takes.push_back(t);
    }
    // Scoops: every note starts a semitone and a half below after a rest.
    {
        Take t = makeTake("scoops", {{64, .6}, {67, .5}, {72, .7}, {69, .5}, {65, .8}}, 0.25);
        t.voice.scoopCents = 150;
        takes.push_back(t);
    }
    // Breaths: the same note sung again after a breath, and pairs of repeated notes in a line.
    takes.push_back(makeTake("breaths", {{67, .5}, {67, .5}, {67, .4}, {69, .4}, {69, .4}, {65, .6}, {65, .6}}, 0.09));
    // Rests: short phrases apart, out of tune by up to 40 cents.
    {
        Take t = makeTake("rests", {{55, .5}, {59, .4}, {62, .9}, {60, .4}, {57, .5}, {55, 1.0}}, 0, {-35, 28, -18, 40, -40, 12});
        t.notes[1].restAfter = 0.8;
        t.notes[2].restAfter = 1.2;
        t.notes[4].restAfter = 0.5;
        takes.push_back(t);
    }
    return takes;
}

}  // namespace hosttest
