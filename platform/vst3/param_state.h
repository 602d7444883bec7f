// The component's saved state: every parameter's normalised value in a small versioned binary
// record that a host keeps in its project. Pure functions of their arguments: any thread.
//
// Layout (all numbers little-endian):
//   0   4 bytes  magic "PRM3"
//   4   uint32   version (kStateVersion)
//   8   uint32   count of parameters
//   12  uint32   length of the values in bytes (4 * count)
//   16  float32  the normalised values, count of them, in parameter order
//   ..  uint32   FNV-1a checksum of all the bytes before it
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst3 {

constexpr uint32_t kStateVersion = 1;
constexpr size_t kStateHeaderSize = 16;

// The size of the record of `count` values.
constexpr size_t stateSize(int32_t count) {
    return kStateHeaderSize + 4 * static_cast<size_t>(count) + 4;
}

// Writes the record of `count` values into `out` (stateSize(count) bytes).
void encodeState(const float* values, int32_t count, uint8_t* out);

// Why a record was refused, or kStateOk.
enum class StateError { kOk, kShort, kMagic, kLaterVersion, kBadVersion, kCount, kLength,
                        kChecksum, kValue };

// Checks the record in `data` (`size` bytes) for `count` values and, only when it is sound in
// every part, writes its values into `values`; otherwise `values` stays untouched. A record of
// a later version, of another count, with a wrong length or checksum, or with a value that is
// not a finite number in 0..1 is refused. Bytes after the record are ignored.
StateError decodeState(const uint8_t* data, size_t size, int32_t count, float* values);

}  // namespace vst3
