// Transcribed notes as MIDI messages: a note-on at each onset with a velocity from the note's
// level, a note-off at its offset, on one channel; optionally the pitch's deviation from each
// note as pitch bends, after a pitch-bend-range setting (RPN 0) that states the range.
#pragma once

#include <vector>

#include "tools/analysis/note_segmenter.h"
#include "tools/media/midi_file.h"

namespace cantorix::tools {

struct NotesToMidiOptions {
    int channel = 1;         // 1..16
    bool bend = false;
    int bendRange = 2;       // semitones each way (1..24)
    double bendStepCents = 2;  // a new bend only when the deviation moved this far
};

// Velocity 1..127 of an RMS level: -60 dBFS and below give 1, 0 dBFS gives 127, linear in dB.
int velocityOfLevel(float rms);

std::vector<MidiMessage> notesToMidi(const std::vector<TranscribedNote>& notes, const NotesToMidiOptions& options);

}  // namespace cantorix::tools
