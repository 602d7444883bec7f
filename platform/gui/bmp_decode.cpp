// Windows bitmap decoding; see bmp_decode.h. The file header gives the offset of the pixel rows;
// a bare DIB has them right after the info header and the palette.
#include "platform/gui/bmp_decode.h"

namespace {

uint32_t read16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// data/size: the whole buffer; info: the info header's start; pixelOffset: where the rows
// start, or 0 for "right after the palette".
bool decode(const uint8_t* data, size_t size, size_t info, size_t pixelOffset, DecodedImage& out) {
    out = DecodedImage();
    if (info > size || size - info < 12) return false;
    const uint32_t headerSize = read32(data + info);
    int64_t width, height;
    uint32_t bits, compression = kBiRgb, paletteCount = 0;
    size_t paletteEntry;
    if (headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        width = int16_t(read16(data + info + 4));
        height = int16_t(read16(data + info + 6));
        if (read16(data + info + 8) != 1) return false;
        bits = read16(data + info + 10);
        paletteEntry = 3;
    } else if (headerSize >= 40) {
        if (size - info < headerSize) return false;
        width = int32_t(read32(data + info + 4));
        height = int32_t(read32(data + info + 8));
        if (read16(data + info + 12) != 1) return false;
        bits = read16(data + info + 14);
        compression = read32(data + info + 16);
        paletteCount = read32(data + info + 32);
        paletteEntry = 4;
    } else {
        return false;
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    // 32-bit with bit fields is accepted only with the plain 8-8-8 layout.
    if (compression == kBiBitfields && bits == 32 && headerSize >= 52) {
        if (read32(data + info + 40) != 0x00FF0000u || read32(data + info + 44) != 0x0000FF00u ||
            read32(data + info + 48) != 0x000000FFu)
            return false;
    } else if (compression != kBiRgb) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

    size_t paletteStart = info + headerSize;
    if (compression == kBiBitfields && headerSize == 40) paletteStart += 12;  // masks follow
    size_t colours = 0;
    if (bits <= 8) {
        const uint32_t maxColours = 1u << bits;
        colours = (paletteCount == 0 || paletteCount > maxColours) ? maxColours : paletteCount;
        if (paletteStart > size || (size - paletteStart) / paletteEntry < colours) return false;
    } else if (paletteCount > 0 && paletteEntry == 4) {
        // A palette may precede the rows of a true-colour image; it is skipped.
        if (paletteCount > 65536) return false;
        colours = paletteCount;
    }
    const size_t rowsStart = pixelOffset != 0 ? pixelOffset : paletteStart + colours * paletteEntry;
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    if (rowsStart > size || (size - rowsStart) / stride < size_t(height)) return false;

    out.width = int(width);
    out.height = int(height);
    out.pixels.assign(size_t(width) * size_t(height), 0);
    const uint8_t* palette = data + paletteStart;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = data + rowsStart + size_t(topDown ? y : height - 1 - y) * stride;
        uint32_t* dst = out.pixels.data() + size_t(y) * size_t(width);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t index = 0;
            switch (bits) {
                case 24: {
                    const uint8_t* p = row + x * 3;
                    dst[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                    continue;
                }
                case 32: {
                    const uint8_t* p = row + x * 4;
                    dst[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                    continue;
                }
                case 8: index = row[x]; break;
                case 4: index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F; break;
                default: index = (row[x / 8] >> (7 - (x & 7))) & 1; break;
            }
            if (index >= colours) {
                dst[x] = 0;  // an index past the palette shows black
                continue;
            }
            const uint8_t* c = palette + index * paletteEntry;
            dst[x] = (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0];
        }
    }
    return true;
}

}  // namespace

bool decodeBmpFile(const uint8_t* data, size_t size, DecodedImage& out) {
    out = DecodedImage();
    if (data == nullptr || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offset = read32(data + 10);
    if (offset < 14 + 12 || offset >= size) return false;
    return decode(data, size, 14, offset, out);
}

bool decodeDib(const uint8_t* data, size_t size, DecodedImage& out) {
    out = DecodedImage();
    if (data == nullptr) return false;
    return decode(data, size, 0, 0, out);
}
