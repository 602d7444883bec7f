// The headless backend: no system window. Pixels stay in the frame's buffer, where tests and
// snapshot tools read them; input comes only from the frame's entry points.
#include "platform/gui/backend.h"

namespace {

class HeadlessBackend final : public WindowBackend {
public:
    const char* name() const override { return "headless"; }
    void present(const uint32_t*, int, int, const CRect&) override {}
    void pumpEvents(CFrame&) override {}
    bool isModifierKeyDown(ModifierKey) const override { return false; }
    bool isHeadless() const override { return true; }
};

}  // namespace

std::unique_ptr<WindowBackend> createHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }
