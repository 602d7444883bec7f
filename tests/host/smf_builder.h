// Builds Standard MIDI Files byte by byte for the tests: header, tracks, delta times.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace hosttest {

class Track {
public:
    // Delta time, then the raw bytes of the event (status may be omitted for running status).
    Track& at(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        vlq(delta);
        data_.insert(data_.end(), bytes);
        return *this;
    }
    Track& tempo(uint32_t delta, uint32_t microsPerQuarter) {
        return at(delta, {0xFF, 0x51, 0x03, uint8_t(microsPerQuarter >> 16), uint8_t(microsPerQuarter >> 8),
                          uint8_t(microsPerQuarter)});
    }
    Track& end(uint32_t delta = 0) { return at(delta, {0xFF, 0x2F, 0x00}); }
    const std::vector<uint8_t>& bytes() const { return data_; }

private:
    void vlq(uint32_t v) {
        uint8_t tmp[5];
        int n = 0;
        tmp[n++] = v & 0x7F;
        while ((v >>= 7) != 0) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n > 0) data_.push_back(tmp[--n]);
    }
    std::vector<uint8_t> data_;
};

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

inline std::vector<uint8_t> smf(int format, uint16_t division, const std::vector<Track>& tracks) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    put32(out, 6);
    out.push_back(0);
    out.push_back(uint8_t(format));
    out.push_back(uint8_t(tracks.size() >> 8));
    out.push_back(uint8_t(tracks.size()));
    out.push_back(uint8_t(division >> 8));
    out.push_back(uint8_t(division));
    for (const Track& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(out, static_cast<uint32_t>(t.bytes().size()));
        out.insert(out.end(), t.bytes().begin(), t.bytes().end());
    }
    return out;
}

}  // namespace hosttest
