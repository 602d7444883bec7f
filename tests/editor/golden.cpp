// Golden-image comparison of the editor tests (see editor_fixture.h).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor_fixture.h"
#include "platform/gui/png_writer.h"

namespace editortest {

namespace {
bool blessing() {
    const char* v = std::getenv("CANTORIX_BLESS_GOLDEN");
    return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}
}  // namespace

::testing::AssertionResult matchesGolden(const std::string& name, const std::vector<uint32_t>& pixels,
                                         int width, int height) {
    const std::string golden = std::string(CANTORIX_EDITOR_GOLDEN_DIR) + "/" + name + ".png";
    std::string error;
    if (blessing()) {
        if (!writePng(golden, pixels.data(), width, height, &error))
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
    mkdir(CANTORIX_EDITOR_ACTUAL_DIR, 0755);
    const std::string actual = std::string(CANTORIX_EDITOR_ACTUAL_DIR) + "/" + name + ".png";
    writePng(actual, pixels.data(), width, height, &error);
    return ::testing::AssertionFailure() << name << ": " << problem << "; actual image: " << actual;
}

}  // namespace editortest
