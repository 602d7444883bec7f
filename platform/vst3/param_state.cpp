#include "platform/vst3/param_state.h"

#include <cmath>
#include <cstring>

namespace vst3 {

namespace {

constexpr uint8_t kMagic[4] = {'P', 'R', 'M', '3'};

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace

void encodeState(const float* values, int32_t count, uint8_t* out) {
    std::memcpy(out, kMagic, 4);
    put32(out + 4, kStateVersion);
    put32(out + 8, static_cast<uint32_t>(count));
    put32(out + 12, static_cast<uint32_t>(count) * 4u);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        put32(out + kStateHeaderSize + 4 * static_cast<size_t>(i), bits);
    }
    const size_t body = stateSize(count) - 4;
    put32(out + body, fnv1a(out, body));
}

StateError decodeState(const uint8_t* data, size_t size, int32_t count, float* values) {
    if (data == nullptr || size < kStateHeaderSize) return StateError::kShort;
    if (std::memcmp(data, kMagic, 4) != 0) return StateError::kMagic;
    const uint32_t version = get32(data + 4);
    if (version > kStateVersion) return StateError::kLaterVersion;
    if (version == 0) return StateError::kBadVersion;
    if (count < 0 || get32(data + 8) != static_cast<uint32_t>(count)) return StateError::kCount;
    if (get32(data + 12) != static_cast<uint32_t>(count) * 4u) return StateError::kLength;
    if (size < stateSize(count)) return StateError::kShort;
    const size_t body = stateSize(count) - 4;
    if (get32(data + body) != fnv1a(data, body)) return StateError::kChecksum;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t bits = get32(data + kStateHeaderSize + 4 * static_cast<size_t>(i));
        float v;
        std::memcpy(&v, &bits, 4);
        if (!(v >= 0.0f && v <= 1.0f)) return StateError::kValue;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t bits = get32(data + kStateHeaderSize + 4 * static_cast<size_t>(i));
        std::memcpy(&values[i], &bits, 4);
    }
    return StateError::kOk;
}

}  // namespace vst3
