#include "platform/format/format_rules.h"

namespace format {

bool acceptPlain(const vst2::ParameterInfo& info, double value, float& out) {
    if (!std::isfinite(value)) return false;
    const double lo = info.minimum, hi = info.maximum;
    float v = static_cast<float>(value < lo ? lo : value > hi ? hi
                                                              : value);
    if (info.steps > 0 || info.toggle) v = std::floor(v - info.minimum + 0.5f) + info.minimum;
    out = v > info.maximum ? info.maximum : v;
    return true;
}

bool acceptMidi(const uint8_t* data, size_t size, MidiMessage& out) {
    if (data == nullptr || size < 1) return false;
    const uint8_t status = data[0];
    if (status < 0x80 || status >= 0xF0) return false;
    const size_t need = midiMessageSize(status);
    if (size < need) return false;
    for (size_t i = 1; i < need; ++i)
        if (data[i] & 0x80) return false;
    out = MidiMessage{status, data[1], need > 2 ? data[2] : uint8_t(0)};
    return true;
}

}  // namespace format
