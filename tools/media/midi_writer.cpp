// A writer of Standard MIDI Files, format 0.
#include "tools/media/midi_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/media/output_file.h"

namespace cantorix::tools {

namespace {

void putVlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while ((v >>= 7) != 0) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(tmp[--n]);
}

void putBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int s = 8 * (bytes - 1); s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

int ticksPerQuarterFor(double bpm) {
    const double secondsPerQuarter = 60.0 / bpm;
    return std::clamp(static_cast<int>(std::ceil(secondsPerQuarter / 0.0005 - 1e-9)), 1, 0x7FFF);
}

std::vector<uint8_t> encodeMidiFile(const std::vector<MidiMessage>& messages, const MidiWriteOptions& o) {
    if (!(o.bpm >= 4 && o.bpm <= 1000)) throw std::runtime_error("a MIDI tempo outside 4 to 1000 bpm");
    const int ppq = ticksPerQuarterFor(o.bpm);
    const uint32_t microsPerQuarter = static_cast<uint32_t>(std::lround(60e6 / o.bpm));
    const double ticksPerSecond = ppq * 1e6 / microsPerQuarter;

    std::vector<uint8_t> track;
    if (!o.trackName.empty()) {
        const std::string name = o.trackName.substr(0, 255);
        track.insert(track.end(), {0x00, 0xFF, 0x03});
        putVlq(track, static_cast<uint32_t>(name.size()));
        track.insert(track.end(), name.begin(), name.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    putBe(track, microsPerQuarter, 3);
    track.insert(track.end(), {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});  // 4/4

    std::vector<MidiMessage> sorted = messages;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.seconds < b.seconds; });
    uint64_t last = 0;
    for (const MidiMessage& m : sorted) {
        if (m.status < 0x80 || m.status > 0xEF || ((m.data1 | m.data2) & 0x80)) {
            throw std::runtime_error("a MIDI message that is not a channel message");
        }
        const uint64_t tick = static_cast<uint64_t>(std::llround(std::max(0.0, m.seconds) * ticksPerSecond));
        const uint64_t delta = tick - std::min(tick, last);
        if (delta > 0x0FFFFFFF) throw std::runtime_error("a MIDI message too far from the one before");
        putVlq(track, static_cast<uint32_t>(delta));
        last = std::max(last, tick);
        track.push_back(m.status);
        track.push_back(m.data1);
        if (midiDataBytes(m.status) == 2) track.push_back(m.data2);
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    putBe(file, 6, 4);
    putBe(file, 0, 2);  // format 0
    putBe(file, 1, 2);  // one track
    putBe(file, static_cast<uint32_t>(ppq), 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBe(file, static_cast<uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

void writeMidiFile(const std::string& path, const std::vector<MidiMessage>& messages, const MidiWriteOptions& o) {
    const std::vector<uint8_t> bytes = encodeMidiFile(messages, o);
    OutputFile out(path);
    out.write(std::string(bytes.begin(), bytes.end()));
    out.commit();
}

}  // namespace cantorix::tools
