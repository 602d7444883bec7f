#include "platform/clap/state_stream.h"

#include <cmath>
#include <cstring>

namespace clap {

namespace {

void put32(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t get32(const unsigned char* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

uint32_t fnv1a(const unsigned char* bytes, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace

void encodeState(uint32_t magic, const float* values, int32_t count, unsigned char* out) {
    put32(out, magic);
    put32(out + 4, kStateVersion);
    put32(out + 8, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        put32(out + 12 + 4 * static_cast<size_t>(i), bits);
    }
    const size_t body = 12 + 4 * static_cast<size_t>(count);
    put32(out + body, fnv1a(out, body));
}

StateError decodeState(uint32_t magic, const unsigned char* bytes, size_t size, float* values,
                       int32_t count) {
    if (bytes == nullptr || size < 12) return StateError::shortStream;
    if (get32(bytes) != magic) return StateError::magic;
    if (get32(bytes + 4) != kStateVersion) return StateError::version;
    if (count < 0 || get32(bytes + 8) != static_cast<uint32_t>(count)) return StateError::count;
    if (size < stateSize(count)) return StateError::shortStream;
    const size_t body = 12 + 4 * static_cast<size_t>(count);
    if (get32(bytes + body) != fnv1a(bytes, body)) return StateError::check;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t bits = get32(bytes + 12 + 4 * static_cast<size_t>(i));
        float v;
        std::memcpy(&v, &bits, 4);
        if (!(v >= 0.0f && v <= 1.0f)) return StateError::value;  // NaN fails too
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t bits = get32(bytes + 12 + 4 * static_cast<size_t>(i));
        std::memcpy(&values[i], &bits, 4);
    }
    return StateError::none;
}

}  // namespace clap
