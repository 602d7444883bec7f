// How much audio a container can hold: most keep their sizes in 32-bit fields, so that more
// than 4 GiB of data would be written with sizes that wrap around and a header that lies.
#pragma once

#include <cstdint>

namespace cantorix::tools {

// The largest file (and so the most data) a container with 32-bit sizes can describe.
constexpr uint64_t kLargest32BitFile = 0xFFFFFFFFull;
// Room kept for the header and the chunks around the data when deciding up front.
constexpr uint64_t kHeaderRoom = 1u << 20;

// Whether the container of `sndfileFormat` (libsndfile's major | subtype) holds any length:
// 64-bit sizes (RF64, W64, CAF), a frame count that cannot wrap at these sizes (FLAC), a size
// left open (AU), or no size at all (Ogg, MPEG).
bool holdsAnyLength(int sndfileFormat);

// The bytes of `frames` frames of `channels` channels in the sample type of `sndfileFormat`,
// at most (compressed types are counted as 16-bit samples, which they never exceed).
uint64_t dataBytes(int sndfileFormat, int channels, int64_t frames);

// Whether that much data fits a container with 32-bit sizes, with room for its header.
bool fits32BitSizes(uint64_t bytes);

}  // namespace cantorix::tools
