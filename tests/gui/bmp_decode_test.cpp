// BMP decoding: the supported layouts give the right pixels, and every malformed header, size
// or offset is refused without reading past the data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gui/bmp_decode.h"

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file of w x h pixels where pixel (x, y) (top row first) has colour pixelAt(x, y);
// bits 24 or 8 (then the palette maps index i to colour paletteColour(i)).
uint32_t pixelAt(int x, int y) { return (uint32_t(x * 40 & 0xFF) << 16) | (uint32_t(y * 50 & 0xFF) << 8) | 0x33; }
uint32_t paletteColour(int i) { return (uint32_t(i) << 16) | (uint32_t(255 - i) << 8) | uint32_t(i / 2); }

std::vector<uint8_t> makeBmp(int w, int h, int bits, bool topDown) {
    const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    const size_t palette = bits == 8 ? 256 * 4 : 0;
    const size_t offset = 14 + 40 + palette;
    std::vector<uint8_t> b(offset + stride * h, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, uint32_t(offset));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(w));
    put32(b, 22, uint32_t(topDown ? -h : h));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(bits));
    for (int i = 0; bits == 8 && i < 256; ++i) {
        const uint32_t c = paletteColour(i);
        b[54 + i * 4] = uint8_t(c), b[55 + i * 4] = uint8_t(c >> 8), b[56 + i * 4] = uint8_t(c >> 16);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.data() + offset + stride * size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                row[x] = uint8_t(x * 7 + y * 3);
            } else {
                const uint32_t c = pixelAt(x, y);
                row[x * 3] = uint8_t(c), row[x * 3 + 1] = uint8_t(c >> 8), row[x * 3 + 2] = uint8_t(c >> 16);
            }
        }
    }
    return b;
}

}  // namespace

TEST(BmpDecode, SupportedLayouts) {
    const struct {
        int w, h, bits;
        bool topDown;
    } cases[] = {
        {5, 3, 24, false},
        {5, 3, 24, true},
        {4, 4, 24, false},
        {1, 1, 24, false},
        {7, 2, 8, false},
        {7, 2, 8, true},
        {439, 3, 24, false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = makeBmp(c.w, c.h, c.bits, c.topDown);
        DecodedImage image;
        ASSERT_TRUE(decodeBmpFile(file.data(), file.size(), image)) << c.w << "x" << c.h << " " << c.bits;
        ASSERT_EQ(image.width, c.w);
        ASSERT_EQ(image.height, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t want = c.bits == 8 ? paletteColour((x * 7 + y * 3) & 0xFF) : pixelAt(x, y);
                ASSERT_EQ(image.pixels[size_t(y) * c.w + x], want) << x << ", " << y;
            }
        // The same bytes without the file header: the form of a Windows bitmap resource.
        DecodedImage dib;
        ASSERT_TRUE(decodeDib(file.data() + 14, file.size() - 14, dib));
        EXPECT_EQ(dib.pixels, image.pixels);
    }
}

TEST(BmpDecode, RefusesMalformedData) {
    const std::vector<uint8_t> good = makeBmp(5, 3, 24, false);
    struct Case {
        const char* what;
        size_t at;
        int width;
        uint32_t value;
    };
    const Case cases[] = {
        {"magic", 0, 1, 'X'},
        {"pixel offset past the end", 10, 4, 100000},
        {"pixel offset inside the file header", 10, 4, 4},
        {"header size", 14, 4, 20},
        {"header larger than the data", 14, 4, 4000},
        {"zero width", 18, 4, 0},
        {"negative width", 18, 4, uint32_t(-5)},
        {"huge width", 18, 4, 1u << 30},
        {"rows past the end", 22, 4, 50},
        {"huge height", 22, 4, uint32_t(-(1 << 30))},
        {"planes", 26, 2, 2},
        {"16-bit pixels", 28, 2, 16},
        {"compressed", 30, 4, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.width == 1) bad[c.at] = uint8_t(c.value);
        else if (c.width == 2) put16(bad, c.at, c.value);
        else put32(bad, c.at, c.value);
        DecodedImage image;
        EXPECT_FALSE(decodeBmpFile(bad.data(), bad.size(), image)) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
    for (size_t cut : {size_t(0), size_t(10), size_t(30), size_t(60), good.size() - 1}) {
        DecodedImage image;
        EXPECT_FALSE(decodeBmpFile(good.data(), cut, image)) << "cut at " << cut;
    }
    std::vector<uint8_t> palettised = makeBmp(7, 2, 8, false);
    put32(palettised, 14 + 32, 300);  // more colours than 8 bits can index: taken as 256
    DecodedImage image;
    EXPECT_TRUE(decodeBmpFile(palettised.data(), palettised.size(), image));
    palettised.resize(14 + 40 + 100);  // the palette cut short
    EXPECT_FALSE(decodeBmpFile(palettised.data(), palettised.size(), image));
    EXPECT_FALSE(decodeBmpFile(nullptr, 100, image));
}

TEST(BmpDecode, PaletteIndexPastAShortPaletteIsBlack) {
    std::vector<uint8_t> file = makeBmp(7, 2, 8, false);
    put32(file, 14 + 32, 4);  // 4 colours; the rows still start at the stored offset
    DecodedImage image;
    ASSERT_TRUE(decodeBmpFile(file.data(), file.size(), image));
    EXPECT_EQ(image.pixels[7 + 0], paletteColour(3));  // x 0, y 1: index 3
    EXPECT_EQ(image.pixels[7 + 1], 0u);                // index 10
}
