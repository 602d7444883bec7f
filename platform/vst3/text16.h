// Bounded copies between the plug-in's 8-bit texts and the interface's 16-bit strings. Any
// thread, real-time safe.
#pragma once

#include <cstddef>

#include "platform/vst3/vst3_abi.h"

namespace vst3 {

// Copies `in` (may be null: empty) into `out` of `size` units, cut and always terminated. Bytes
// above 127 become '?' (the plug-in's texts are ASCII).
inline void toText16(TChar* out, size_t size, const char* in) {
    if (out == nullptr || size == 0) return;
    size_t n = 0;
    if (in != nullptr) {
        for (; n + 1 < size && in[n] != 0; ++n) {
            const auto c = static_cast<unsigned char>(in[n]);
            out[n] = c < 128 ? static_cast<TChar>(c) : static_cast<TChar>('?');
        }
    }
    out[n] = 0;
}

// Copies at most `inSize` units of `in` (stops at its terminator) into `out` of `size` bytes,
// always terminated; units outside ASCII become '?'. False when `in` is null.
inline bool fromText16(char* out, size_t size, const TChar* in, size_t inSize) {
    if (out == nullptr || size == 0) return false;
    out[0] = 0;
    if (in == nullptr) return false;
    size_t n = 0;
    for (; n + 1 < size && n < inSize && in[n] != 0; ++n) {
        out[n] = in[n] < 128 ? static_cast<char>(in[n]) : '?';
    }
    out[n] = 0;
    return true;
}

}  // namespace vst3
