// The saved state of a plug-in's parameters: a small versioned byte stream that a host stores in
// its session and hands back on load.
//
// Layout, every field little-endian:
//   0   magic    4 bytes, the plug-in's own (PluginIdentity::stateMagic)
//   4   version  uint32, kStateVersion
//   8   count    uint32, the number of values that follow
//   12  values   count x float32, the normalised parameter values in index order (each in 0..1)
//   ..  check    uint32, FNV-1a of every byte before it
// A stream is taken only whole: the right magic, this version (a later one is refused, since it
// may mean something else), the plug-in's own count, finite values in 0..1 and a matching check.
//
// Pure functions of their arguments: any thread, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

constexpr uint32_t kStateVersion = 1;

constexpr size_t stateSize(int32_t count) { return 16 + 4 * static_cast<size_t>(count); }

enum class StateError { none, shortStream, magic, version, count, check, value };

// Writes the stream of `count` values into `out`, which holds stateSize(count) bytes.
void encodeState(uint32_t magic, const float* values, int32_t count, unsigned char* out);

// Reads `size` bytes; on success (StateError::none) `values` holds the `count` values, otherwise
// `values` is untouched.
StateError decodeState(uint32_t magic, const unsigned char* bytes, size_t size, float* values,
                       int32_t count);

}  // namespace clap
