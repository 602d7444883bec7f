#include "platform/format/state_codec.h"

#include <cstring>
#include <limits>

#include "platform/format/format_rules.h"

namespace format {

namespace {

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float getFloat(const uint8_t* p) {
    const uint32_t bits = get32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

uint32_t fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// Where a record's values start, how many core values follow the parameters, and its size.
struct Layout {
    size_t valuesAt;
    uint32_t extra;
    size_t size;
};

StateError layoutOf(const uint8_t* data, size_t size, int32_t count, uint32_t magic,
                    Layout& out) {
    if (data == nullptr || size < 12) return StateError::kShort;
    if (count < 0 || count > kMaxStateParameters) return StateError::kCount;
    const uint32_t recordMagic = get32(data);
    const uint32_t version = get32(data + 4);
    const auto n = static_cast<uint32_t>(count);
    const size_t body = 4 * static_cast<size_t>(n);
    if (recordMagic == kLegacyVst3Magic && magic != kLegacyVst3Magic) {
        if (version == 0) return StateError::kBadVersion;
        if (version > 1) return StateError::kLaterVersion;
        if (size < 16) return StateError::kShort;
        if (get32(data + 8) != n) return StateError::kCount;
        if (get32(data + 12) != 4 * n) return StateError::kLength;
        out = Layout{16, 0, 16 + body + 4};
        return StateError::kOk;
    }
    if (recordMagic != magic) return StateError::kMagic;
    if (version == 0) return StateError::kBadVersion;
    if (version > kStateVersion) return StateError::kLaterVersion;
    if (get32(data + 8) != n) return StateError::kCount;
    if (version == 1) {
        out = Layout{12, 0, 12 + body + 4};
        return StateError::kOk;
    }
    if (size < 16) return StateError::kShort;
    const uint32_t extra = get32(data + 12);
    if (extra > kMaxCoreValues) return StateError::kLength;
    out = Layout{16, extra, 16 + body + 4 * static_cast<size_t>(extra) + 4};
    return StateError::kOk;
}

}  // namespace

size_t recordSize(const uint8_t* header, int32_t count, uint32_t magic) {
    Layout layout{};
    return layoutOf(header, 16, count, magic, layout) == StateError::kOk ? layout.size : 0;
}

void encodeState(uint32_t magic, const float* values, int32_t count, const CoreState& core,
                 uint8_t* out) {
    put32(out, magic);
    put32(out + 4, kStateVersion);
    put32(out + 8, static_cast<uint32_t>(count));
    put32(out + 12, kCoreValueCount);
    uint8_t* p = out + 16;
    auto putFloat = [&p](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(p, bits);
        p += 4;
    };
    for (int32_t i = 0; i < count; ++i) putFloat(values[i]);
    putFloat(core.bypass >= 0.5f ? 1.0f : 0.0f);
    const size_t body = stateSize(count) - 4;
    put32(out + body, fnv1a(out, body));
}

StateError decodeState(uint32_t magic, const uint8_t* data, size_t size, int32_t count,
                       float* values, CoreState& core) {
    Layout layout{};
    const StateError e = layoutOf(data, size, count, magic, layout);
    if (e != StateError::kOk) return e;
    if (size < layout.size) return StateError::kShort;
    const size_t body = layout.size - 4;
    if (get32(data + body) != fnv1a(data, body)) return StateError::kChecksum;

    const float ignored = std::numeric_limits<float>::quiet_NaN();
    const uint8_t* p = data + layout.valuesAt;
    for (int32_t i = 0; i < count; ++i, p += 4) {
        float v;
        values[i] = acceptNormalized(getFloat(p), v) ? v : ignored;
    }
    CoreState read;  // an older record holds none: the defaults
    if (layout.extra > kCoreBypass) {
        float v;
        read.bypass = acceptNormalized(getFloat(p + 4 * kCoreBypass), v) ? (v >= 0.5f ? 1.0f : 0.0f)
                                                                         : ignored;
    }
    core = read;
    return StateError::kOk;
}

}  // namespace format
