// How much audio a container can hold.
#include "tools/media/container_sizes.h"

#include <sndfile.h>

namespace cantorix::tools {

bool holdsAnyLength(int sndfileFormat) {
    switch (sndfileFormat & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64:
        case SF_FORMAT_CAF:
        case SF_FORMAT_FLAC:
        case SF_FORMAT_AU:
        case SF_FORMAT_OGG:
        case SF_FORMAT_MPEG:
            return true;
        default:
            return false;
    }
}

uint64_t dataBytes(int sndfileFormat, int channels, int64_t frames) {
    unsigned sampleBytes = 2;
    switch (sndfileFormat & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            sampleBytes = 1;
            break;
        case SF_FORMAT_PCM_24:
            sampleBytes = 3;
            break;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            sampleBytes = 4;
            break;
        case SF_FORMAT_DOUBLE:
            sampleBytes = 8;
            break;
        default:
            break;
    }
    if (frames <= 0 || channels <= 0) return 0;
    return static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * sampleBytes;
}

bool fits32BitSizes(uint64_t bytes) { return bytes <= kLargest32BitFile - kHeaderRoom; }

}  // namespace cantorix::tools
