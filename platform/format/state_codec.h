// The saved state of a plug-in in every format that stores a blob (VST 3, CLAP, LV2 State): the
// normalised values of its parameters and the values the format core adds (bypass), in one
// small versioned, checksummed record that a host keeps in its session. Pure functions of their
// arguments: any thread, real-time safe, no allocation.
//
// Current layout (version 2), every number little-endian:
//   0   magic     4 bytes, the plug-in's own (PluginIdentity::stateMagic)
//   4   version   uint32, 2
//   8   count     uint32, the plug-in's parameters
//   12  extra     uint32, the core's values after them (kCoreValueCount when written)
//   16  values    (count + extra) x float32: the parameters in index order, then the core's
//   ..  check     uint32, FNV-1a of every byte before it
//
// Older layouts that the first release wrote are read too (never written again):
//   "PRM3" v1   "PRM3", version 1, count, length (4 x count), values, check (the VST 3 binary)
//   magic v1    the plug-in's magic, version 1, count, values, check (the CLAP binary)
// A record from an older layout holds no core values: they read as their defaults.
//
// What is refused as a whole (nothing changes): a short record, another magic, version 0 or a
// later version (it may mean something else), another parameter count, a wrong length field,
// more core values than kMaxCoreValues, a wrong check. Within a sound record every value follows
// the one value rule (format_rules.h): a finite value is clamped to 0..1, a value that is not
// finite is ignored (decoded as NaN: the caller keeps the current value).
#pragma once

#include <cstddef>
#include <cstdint>

namespace format {

constexpr uint32_t kStateVersion = 2;
constexpr uint32_t kLegacyVst3Magic = 0x334D5250u;  // "PRM3" in the record's byte order

// The core's values in a record, by position after the parameters.
enum CoreValue : int32_t { kCoreBypass = 0,
                           kCoreValueCount = 1 };
// The most core values a later release may have written that this one still reads past.
constexpr uint32_t kMaxCoreValues = 64;
// The largest parameter count a record may hold.
constexpr int32_t kMaxStateParameters = 4096;

// The core's values as saved and restored.
struct CoreState {
    float bypass = 0.0f;  // 1: bypassed; NaN after decoding: keep the current value
};

// The size of the record that encodeState writes for `count` parameters.
constexpr size_t stateSize(int32_t count) {
    return 16 + 4 * (static_cast<size_t>(count) + kCoreValueCount) + 4;
}
// The largest record decodeState may need to see for `count` parameters (any layout it reads).
constexpr size_t maxStateSize(int32_t count) {
    return 16 + 4 * (static_cast<size_t>(count) + kMaxCoreValues) + 4;
}
// The size of the whole record whose first 16 bytes are `header`, or 0 when the header is not
// one of a record for `count` parameters (the record is refused then). For streams that must
// read no byte past the record.
size_t recordSize(const uint8_t* header, int32_t count, uint32_t magic);

// Writes the record of `count` values and `core` into `out` (stateSize(count) bytes).
void encodeState(uint32_t magic, const float* values, int32_t count, const CoreState& core,
                 uint8_t* out);

enum class StateError { kOk,
                        kShort,
                        kMagic,
                        kLaterVersion,
                        kBadVersion,
                        kCount,
                        kLength,
                        kChecksum };

// Checks the record in `data` (`size` bytes; bytes after the record are ignored) for `count`
// parameters. Only when it is sound in every part are `values` (count of them) and `core`
// written, by the value rule above; otherwise both stay untouched.
StateError decodeState(uint32_t magic, const uint8_t* data, size_t size, int32_t count,
                       float* values, CoreState& core);

}  // namespace format
