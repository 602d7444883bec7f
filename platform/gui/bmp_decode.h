// Decoding of Windows bitmaps into 32-bit pixels (0x00RRGGBB, rows top to bottom): whole .bmp
// files (with the file header) and bare device-independent bitmaps (the form in which Windows
// keeps bitmap resources). Supported: uncompressed 24-bit and 32-bit, and 8-, 4- and 1-bit
// palettised; bottom-up and top-down. Every size and offset is checked against the data; bad
// or unsupported data gives false and no pixels. Any thread (no state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The largest image accepted (either side), so a corrupt header cannot ask for gigabytes.
constexpr int kMaxBitmapSide = 16384;

bool decodeBmpFile(const uint8_t* data, size_t size, DecodedImage& out);
bool decodeDib(const uint8_t* data, size_t size, DecodedImage& out);
