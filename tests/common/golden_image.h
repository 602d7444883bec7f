// Golden-image comparison for pixel tests: an image is compared pixel by pixel with a PNG file.
// On a mismatch the actual image is written into `actualDir`. With CANTORIX_BLESS_GOLDEN=1 in the
// environment the golden file is rewritten instead; the diff of the golden file is the review.
// Link the test with cantorix_gui_png.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/png_writer.h"

inline bool blessingGoldenImages() {
    const char* v = std::getenv("CANTORIX_BLESS_GOLDEN");
    return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}

inline ::testing::AssertionResult matchesGoldenImage(const std::string& goldenDir,
                                                     const std::string& actualDir,
                                                     const std::string& name, const uint32_t* pixels,
                                                     int width, int height) {
    const std::string golden = goldenDir + "/" + name + ".png";
    std::string error;
    if (blessingGoldenImages()) {
        if (!writePng(golden, pixels, width, height, &error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess() << "blessed " << golden;
    }
    int w = 0, h = 0;
    std::vector<uint32_t> expected;
    std::string problem;
    if (!readPng(golden, w, h, expected, &error)) {
        problem = error + " (run with CANTORIX_BLESS_GOLDEN=1 to create it)";
    } else if (w != width || h != height) {
        problem = "size " + std::to_string(width) + "x" + std::to_string(height) + ", golden " +
                  std::to_string(w) + "x" + std::to_string(h);
    } else {
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i] != pixels[i] && differing++ == 0) first = i;
        if (differing == 0) return ::testing::AssertionSuccess();
        char text[160];
        std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%d, %d): 0x%06x, golden 0x%06x",
                      differing, int(first % size_t(width)), int(first / size_t(width)),
                      pixels[first], expected[first]);
        problem = text;
    }
    mkdir(actualDir.c_str(), 0755);
    const std::string actual = actualDir + "/" + name + ".png";
    writePng(actual, pixels, width, height, &error);
    return ::testing::AssertionFailure() << name << ": " << problem << "; actual image: " << actual;
}
