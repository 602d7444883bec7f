// A writer of Standard MIDI Files (format 0, one track) for messages timed in seconds, the
// reader's MidiMessage. The file gets one tempo; its resolution is chosen so that a tick is at
// most half a millisecond, and times are rounded to the nearest tick, so every message lands
// within a quarter of a millisecond of its time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/media/midi_file.h"

namespace cantorix::tools {

struct MidiWriteOptions {
    double bpm = 120;          // the file's tempo (4/4)
    std::string trackName;     // written as the track's name when not empty
};

// Ticks per quarter note for a tempo: a tick of at most half a millisecond (1000 at 120 bpm).
int ticksPerQuarterFor(double bpm);

// The bytes of the file; messages are written in time order (equal times keep their order).
std::vector<uint8_t> encodeMidiFile(const std::vector<MidiMessage>& messages, const MidiWriteOptions& options);
// Writes the file through an OutputFile (a temporary name renamed when complete). Throws
// std::runtime_error.
void writeMidiFile(const std::string& path, const std::vector<MidiMessage>& messages, const MidiWriteOptions& options);

}  // namespace cantorix::tools
