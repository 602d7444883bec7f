// Checks the editor's bitmaps in src/win: each is a plain 24-bit uncompressed Windows bitmap of
// the size the editor expects, strips hold whole images, and the images that the editor blits
// over the panel (key LEDs, knobs) agree with the panel's pixels there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
           uint32_t(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) {
    return uint16_t(d[at] | d[at + 1] << 8);
}

// A Windows bitmap file as read from disk: its header fields and the pixel rows.
struct Bmp {
    std::vector<uint8_t> bytes;
    bool valid = false;
    uint32_t fileSize = 0, dataOffset = 0, infoSize = 0, compression = 0, imageSize = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;

    size_t rowBytes() const { return (size_t(width) * 3 + 3) & ~size_t(3); }
    int rows() const { return height < 0 ? -height : height; }

    // Pixel at (x, y), y counted from the top of the image.
    Rgb at(int x, int y) const {
        int stored = height > 0 ? rows() - 1 - y : y;
        size_t p = dataOffset + size_t(stored) * rowBytes() + size_t(x) * 3;
        return {bytes[p + 2], bytes[p + 1], bytes[p]};
    }
};

std::string artPath(const std::string& name) { return std::string(CANTORIX_ART_DIR) + "/" + name; }

Bmp loadBmp(int id) {
    Bmp b;
    std::ifstream in(artPath("bitmap" + std::to_string(id) + ".bmp"), std::ios::binary);
    if (!in) return b;
    b.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (b.bytes.size() < 54 || b.bytes[0] != 'B' || b.bytes[1] != 'M') return b;
    b.fileSize = le32(b.bytes, 2);
    b.dataOffset = le32(b.bytes, 10);
    b.infoSize = le32(b.bytes, 14);
    b.width = int32_t(le32(b.bytes, 18));
    b.height = int32_t(le32(b.bytes, 22));
    b.planes = le16(b.bytes, 26);
    b.bitCount = le16(b.bytes, 28);
    b.compression = le32(b.bytes, 30);
    b.imageSize = le32(b.bytes, 34);
    b.valid = true;
    return b;
}

struct Expected {
    int id, width, height, images, imageHeight;
};

// Every bitmap the editor loads, with its strip layout (one image unless stated).
const Expected kBitmaps[] = {
    {128, 439, 293, 1, 293},
    {129, 22, 62, 2, 31},
    {130, 44, 1258, 37, 34},
    {131, 14, 28, 2, 14},
    {132, 14, 28, 2, 14},
    {135, 44, 1258, 37, 34},
    {136, 81, 12, 1, 12},
    {137, 81, 12, 1, 12},
    {138, 114, 12, 1, 12},
    {139, 114, 12, 1, 12},
    {140, 39, 12, 1, 12},
    {141, 39, 12, 1, 12},
    {142, 21, 12, 1, 12},
    {143, 184, 8, 1, 8},
};

TEST(ArtBitmaps, EachIsAPlain24BitBitmapOfItsSize) {
    for (const Expected& e : kBitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(e.id));
        Bmp b = loadBmp(e.id);
        ASSERT_TRUE(b.valid) << "missing or not a BMP file";
        EXPECT_EQ(b.width, e.width);
        EXPECT_EQ(b.rows(), e.height);
        EXPECT_EQ(b.infoSize, 40u);
        EXPECT_EQ(b.planes, 1);
        EXPECT_EQ(b.bitCount, 24);
        EXPECT_EQ(b.compression, 0u);
        EXPECT_EQ(b.fileSize, b.bytes.size());
        EXPECT_GE(b.dataOffset, 54u);
        EXPECT_EQ(b.bytes.size(), b.dataOffset + b.rowBytes() * size_t(b.rows()));
        if (b.imageSize != 0) {
            EXPECT_EQ(b.imageSize, b.rowBytes() * size_t(b.rows()));
        }
        EXPECT_EQ(e.images * e.imageHeight, e.height) << "strip of whole images";
    }
}

TEST(ArtBitmaps, MeterBarIsDarkAtBothEndsAndLightestInTheMiddle) {
    Bmp b = loadBmp(143);
    ASSERT_TRUE(b.valid);
    const int mid = b.width / 2, y = b.rows() / 2;
    const double centre = b.at(mid, y).luma();
    EXPECT_LT(b.at(0, y).luma(), 16.0);
    EXPECT_LT(b.at(b.width - 1, y).luma(), 16.0);
    EXPECT_GT(centre, b.at(b.width / 4, y).luma());
    EXPECT_GT(centre, b.at(3 * b.width / 4, y).luma());
    for (int x = 0; x < b.width; ++x) EXPECT_LE(b.at(x, y).luma(), centre + 1.0) << "column " << x;
}

// The key LEDs are drawn at these panel rectangles (left, top; 14 by 14), over the painted keys.
struct LedSpot {
    const char* key;
    bool black;
    int x, y;
};
const LedSpot kLedSpots[] = {
    {"C", false, 101, 250},
    {"C#", true, 63, 235},
    {"D", false, 101, 219},
    {"D#", true, 63, 203},
    {"E", false, 101, 188},
    {"F", false, 101, 156},
    {"F#", true, 63, 140},
    {"G", false, 101, 124},
    {"G#", true, 63, 108},
    {"A", false, 101, 92},
    {"A#", true, 63, 76},
    {"B", false, 101, 61},
};

double meanLuma(const Bmp& b, int x0, int y0, int w, int h) {
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) sum += b.at(x, y).luma();
    return sum / (w * h);
}

int maxDiff(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST(ArtBitmaps, KeyLedsSitOnKeysOfTheirColourAndMatchThePanelWhenOff) {
    Bmp panel = loadBmp(128), blackLed = loadBmp(131), whiteLed = loadBmp(132);
    ASSERT_TRUE(panel.valid && blackLed.valid && whiteLed.valid);
    for (const LedSpot& s : kLedSpots) {
        SCOPED_TRACE(s.key);
        const double luma = meanLuma(panel, s.x, s.y, 14, 14);
        if (s.black)
            EXPECT_LT(luma, 60.0) << "black key should be dark at its LED";
        else
            EXPECT_GT(luma, 180.0) << "white key should be light at its LED";
        // The off image stands in for the painted key; on the panel it must not show as a patch.
        const Bmp& led = s.black ? blackLed : whiteLed;
        int worst = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) worst = std::max(worst, maxDiff(led.at(x, y), panel.at(s.x + x, s.y + y)));
        EXPECT_LE(worst, 3);
    }
    // Lit images carry a green dot in the middle.
    for (const Bmp* led : {&blackLed, &whiteLed}) {
        Rgb c = led->at(7, 14 + 7);
        EXPECT_GT(c.g, c.r + 60);
        EXPECT_GT(c.g, c.b + 40);
    }
}

TEST(ArtBitmaps, KnobImagesMeetThePanelAtTheirEdges) {
    Bmp panel = loadBmp(128);
    ASSERT_TRUE(panel.valid);
    const int knobLeft[] = {265, 323, 380}, knobTop = 210;
    for (int id : {130, 135}) {
        Bmp strip = loadBmp(id);
        ASSERT_TRUE(strip.valid);
        for (int left : knobLeft) {
            for (int image = 0; image < 37; ++image) {
                int worst = 0;
                for (int x = 0; x < 44; ++x)
                    for (int y : {0, 33})
                        worst = std::max(worst, maxDiff(strip.at(x, image * 34 + y), panel.at(left + x, knobTop + y)));
                for (int y = 0; y < 34; ++y)
                    for (int x : {0, 43})
                        worst = std::max(worst, maxDiff(strip.at(x, image * 34 + y), panel.at(left + x, knobTop + y)));
                EXPECT_LE(worst, 3) << "bitmap " << id << " image " << image << " at x " << left;
            }
        }
    }
}

TEST(ArtBitmaps, ButtonImagesDifferOnlyInTheLed) {
    Bmp b = loadBmp(129);
    ASSERT_TRUE(b.valid);
    // The lit image's LED (upper part) is brighter than the dark one's; the button below is alike.
    EXPECT_GT(meanLuma(b, 7, 31 + 2, 8, 7), meanLuma(b, 7, 2, 8, 7) + 20.0);
    EXPECT_NEAR(meanLuma(b, 3, 31 + 14, 16, 14), meanLuma(b, 3, 14, 16, 14), 1.0);
}

TEST(ArtResources, ScriptNamesEachBitmapByItsNumber) {
    std::ifstream in(artPath("Cantorix.rc"));
    ASSERT_TRUE(in) << "Cantorix.rc missing";
    std::set<int> seen;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int id = 0;
        std::string type, file;
        if (!(words >> id >> type >> file)) continue;
        EXPECT_EQ(type, "BITMAP") << line;
        EXPECT_EQ(file, "\"bitmap" + std::to_string(id) + ".bmp\"") << line;
        EXPECT_TRUE(seen.insert(id).second) << "listed twice: " << id;
    }
    std::set<int> expected;
    for (const Expected& e : kBitmaps) expected.insert(e.id);
    EXPECT_EQ(seen, expected);
}

}  // namespace
