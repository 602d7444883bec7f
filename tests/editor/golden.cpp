// Golden-image comparison of the editor tests (see editor_fixture.h).
#include "editor_fixture.h"
#include "tests/common/golden_image.h"

namespace editortest {

::testing::AssertionResult matchesGolden(const std::string& name, const std::vector<uint32_t>& pixels,
                                         int width, int height) {
    return matchesGoldenImage(CANTORIX_EDITOR_GOLDEN_DIR, CANTORIX_EDITOR_ACTUAL_DIR, name,
                              pixels.data(), width, height);
}

}  // namespace editortest
