// Checks the Windows host's screenshot of the editor (a PPM written under Wine) against the
// headless render of the same panel (a PNG), and keeps the screenshot as a PNG.
//
//   wine_screenshot_check SHOT.ppm HEADLESS.png OUT.png
//
// Exit 0 when the screenshot is the panel pixel for pixel; otherwise it says whether the window
// was blank (one colour) or how many pixels differ.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/png_writer.h"

namespace {

bool readPpm(const char* path, int& width, int& height, std::vector<uint32_t>& pixels) {
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return false;
    int maxValue = 0;
    const bool header = std::fscanf(in, "P6 %d %d %d", &width, &height, &maxValue) == 3 &&
                        std::fgetc(in) != EOF && maxValue == 255 && width > 0 && height > 0 &&
                        width <= 4096 && height <= 4096;
    if (!header) {
        std::fclose(in);
        return false;
    }
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 3);
    const bool complete = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    std::fclose(in);
    if (!complete) return false;
    pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(bytes[3 * i]) << 16) | (uint32_t(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: wine_screenshot_check SHOT.ppm HEADLESS.png OUT.png\n");
        return 2;
    }
    int w = 0, h = 0, gw = 0, gh = 0;
    std::vector<uint32_t> shot, golden;
    std::string error;
    if (!readPpm(argv[1], w, h, shot)) {
        std::fprintf(stderr, "FAIL: %s is not a readable screenshot\n", argv[1]);
        return 1;
    }
    if (!writePng(argv[3], shot.data(), w, h, &error)) {
        std::fprintf(stderr, "FAIL: %s\n", error.c_str());
        return 1;
    }
    if (!readPng(argv[2], gw, gh, golden, &error)) {
        std::fprintf(stderr, "FAIL: %s\n", error.c_str());
        return 1;
    }
    const std::set<uint32_t> colours(shot.begin(), shot.end());
    if (colours.size() < 2) {
        std::fprintf(stderr, "FAIL: the editor window is blank (colour 0x%06x)\n", *colours.begin());
        return 1;
    }
    if (w != gw || h != gh) {
        std::fprintf(stderr, "FAIL: screenshot %dx%d, panel %dx%d\n", w, h, gw, gh);
        return 1;
    }
    size_t differing = 0;
    for (size_t i = 0; i < shot.size(); ++i) differing += shot[i] != golden[i];
    if (differing != 0) {
        std::fprintf(stderr, "FAIL: %zu of %zu pixels differ from the headless panel\n", differing,
                     shot.size());
        return 1;
    }
    std::printf("the screenshot (%zu colours) is the headless panel pixel for pixel\n", colours.size());
    return 0;
}
