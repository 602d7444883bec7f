// A reader of Standard MIDI Files (format 0 and 1): the channel messages of every track, merged
// in time order, with tick times turned into seconds through the file's tempo map.
// Every read is bounded by the file's own chunk lengths; a damaged file gives one clear error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cantorix::tools {

struct MidiMessage {
    double seconds = 0;  // from the start of the file
    uint8_t status = 0;  // channel message status 0x80..0xEF
    uint8_t data1 = 0;
    uint8_t data2 = 0;  // 0 for messages with one data byte
};

// The data bytes after a channel message's status: 1 for program change and channel pressure,
// else 2.
int midiDataBytes(uint8_t status);

struct MidiFile {
    int format = 0;
    int tracks = 0;
    std::vector<MidiMessage> messages;  // in time order; equal times keep track and file order
};

// The most channel messages and tempo changes a file may hold (what a render can use many
// times over; each costs about 100 bytes while it is read).
constexpr size_t kMaxMidiEvents = 1000000;

// Parses the bytes of a file; `name` is used in error messages. Throws std::runtime_error, also
// for a file of more than kMaxMidiEvents events.
MidiFile parseMidiFile(const std::vector<uint8_t>& bytes, const std::string& name);
// Reads and parses a file (at most 64 MiB).
MidiFile readMidiFile(const std::string& path);

// A message placed on the sample clock of a render.
struct TimedMidi {
    int64_t frame;
    uint8_t status, data1, data2;
};
// Frames at `sampleRate`, rounded to the nearest frame; times beyond 2^63 frames saturate.
std::vector<TimedMidi> toFrames(const MidiFile& file, double sampleRate);

}  // namespace cantorix::tools
