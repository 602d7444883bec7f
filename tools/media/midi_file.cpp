// A reader of Standard MIDI Files, format 0 and 1.
//
// Sections:
//   1. Bounded byte cursor
//   2. Header and tracks (running status, meta and system-exclusive events)
//   3. Tempo map: ticks to seconds
#include "tools/media/midi_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

namespace cantorix::tools {

namespace {

// ---- 1. Cursor -----------------------------------------------------------------------------------

class Cursor {
public:
    Cursor(const uint8_t* data, size_t size, const std::string& what) : p_(data), end_(data + size), what_(what) {}
    bool atEnd() const { return p_ >= end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t byte() {
        need(1);
        return *p_++;
    }
    uint32_t be(int n) {
        need(static_cast<size_t>(n));
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | *p_++;
        return v;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return v;
        }
        fail("a variable-length number longer than four bytes");
    }
    const uint8_t* take(size_t n) {
        need(n);
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }
    [[noreturn]] void fail(const std::string& why) const { throw std::runtime_error(what_ + ": " + why); }

private:
    void need(size_t n) const {
        if (left() < n) fail("truncated (the data ends inside an event)");
    }
    const uint8_t* p_;
    const uint8_t* end_;
    std::string what_;
};

struct TickEvent {
    uint64_t tick;
    int track;
    size_t order;
    bool tempo;  // a tempo change (microseconds per quarter in `value`)
    uint32_t value;
    MidiMessage message;
};

std::string tooManyEvents() {
    return "more than " + std::to_string(kMaxMidiEvents) + " events (the most a MIDI file may hold here)";
}

// ---- 2. Tracks -----------------------------------------------------------------------------------

void readTrack(Cursor c, int track, std::vector<TickEvent>& out) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!c.atEnd()) {
        tick += c.vlq();
        uint8_t first = c.byte();
        TickEvent ev{tick, track, out.size(), false, 0, {}};
        // Meta and system-exclusive events end running status by the file format's rule; files
        // that go on using it after them are common, and reading them so misreads no valid file,
        // so running status is kept across both.
        if (first == 0xFF) {  // meta event
            const uint8_t type = c.byte();
            const uint32_t len = c.vlq();
            const uint8_t* data = c.take(len);
            if (type == 0x2F) return;  // end of track
            if (type == 0x51) {
                if (len != 3) c.fail("a tempo event that is not three bytes long");
                if (out.size() >= kMaxMidiEvents) c.fail(tooManyEvents());
                ev.tempo = true;
                ev.value = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
                if (ev.value == 0) c.fail("a tempo of zero");
                out.push_back(ev);
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {  // system exclusive
            c.take(c.vlq());
            continue;
        }
        if (first >= 0xF1) c.fail("a system message that a file cannot hold");
        uint8_t status;
        uint8_t d1;
        if (first & 0x80) {
            status = first;
            running = first;
            d1 = c.byte();
        } else {
            if (running == 0) c.fail("a data byte without a status (running status not set)");
            status = running;
            d1 = first;
        }
        const uint8_t d2 = midiDataBytes(status) == 2 ? c.byte() : 0;
        if ((d1 | d2) & 0x80) c.fail("a status byte where a data byte belongs");
        ev.message = {0.0, status, d1, d2};
        if (out.size() >= kMaxMidiEvents) c.fail(tooManyEvents());
        out.push_back(ev);
    }
}

}  // namespace

int midiDataBytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

MidiFile parseMidiFile(const std::vector<uint8_t>& bytes, const std::string& name) {
    Cursor file(bytes.data(), bytes.size(), name);
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
        file.fail("not a Standard MIDI File (no MThd header)");
    }
    file.take(4);
    const uint32_t headerLength = file.be(4);
    if (headerLength < 6) file.fail("a header shorter than six bytes");
    Cursor header(file.take(headerLength), headerLength, name);
    MidiFile result;
    result.format = static_cast<int>(header.be(2));
    const int tracks = static_cast<int>(header.be(2));
    const uint32_t division = header.be(2);
    if (result.format > 1) {
        file.fail("format " + std::to_string(result.format) + " files are not supported (format 0 and 1 are)");
    }
    if (division == 0) file.fail("a time division of zero");
    // Seconds per tick: fixed for SMPTE divisions, from the tempo for ticks per quarter note.
    const bool smpte = (division & 0x8000) != 0;
    double smpteSecondsPerTick = 0;
    if (smpte) {
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (fps <= 0 || perFrame == 0) file.fail("an invalid SMPTE time division");
        const double rate = fps == 29 ? 29.97 : fps;
        smpteSecondsPerTick = 1.0 / (rate * perFrame);
    }

    std::vector<TickEvent> events;
    int found = 0;
    while (!file.atEnd() && found < tracks) {
        const uint8_t* id = file.take(4);
        const uint32_t length = file.be(4);
        if (length > file.left()) file.fail("truncated (a track is longer than the file)");
        const uint8_t* body = file.take(length);
        if (std::memcmp(id, "MTrk", 4) != 0) continue;  // unknown chunks are skipped
        readTrack(Cursor(body, length, name + " track " + std::to_string(found + 1)), found, events);
        ++found;
    }
    if (found == 0) file.fail("no track");
    result.tracks = found;

    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    });

    // ---- 3. Tempo map ------------------------------------------------------------------------
    const double ticksPerQuarter = smpte ? 1.0 : static_cast<double>(division);
    double secondsPerTick = smpte ? smpteSecondsPerTick : 0.5 / ticksPerQuarter;  // 120 bpm
    double seconds = 0;
    uint64_t lastTick = 0;
    for (const TickEvent& e : events) {
        seconds += static_cast<double>(e.tick - lastTick) * secondsPerTick;
        lastTick = e.tick;
        if (e.tempo) {
            if (!smpte) secondsPerTick = e.value * 1e-6 / ticksPerQuarter;
            continue;
        }
        MidiMessage m = e.message;
        m.seconds = seconds;
        result.messages.push_back(m);
    }
    return result;
}

MidiFile readMidiFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": is a folder, not a MIDI file");
    if (st.st_size == 0) throw std::runtime_error(path + ": the file is empty");
    if (st.st_size > (64 << 20)) throw std::runtime_error(path + ": too large for a MIDI file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        throw std::runtime_error(path + ": read error");
    }
    return parseMidiFile(bytes, path);
}

std::vector<TimedMidi> toFrames(const MidiFile& file, double sampleRate) {
    std::vector<TimedMidi> out;
    out.reserve(file.messages.size());
    for (const MidiMessage& m : file.messages) {
        // Beyond what a frame count holds (2^63 frames) a time saturates: such an event lies
        // after the end of any audio.
        const double at = std::floor(m.seconds * sampleRate + 0.5);
        const int64_t frame = at >= 9.2e18 ? INT64_MAX : at <= 0 ? 0
                                                                 : static_cast<int64_t>(at);
        out.push_back({frame, m.status, m.data1, m.data2});
    }
    return out;
}

}  // namespace cantorix::tools
