#include "platform/vst3/editor_view.h"

#include <cstring>

#include "platform/vst3/effect_component.h"

namespace vst3 {

namespace {

#ifdef _WIN32
constexpr const char* kOwnPlatformType = kPlatformTypeHwnd;
#else
constexpr const char* kOwnPlatformType = kPlatformTypeX11EmbedWindowId;
#endif

}  // namespace

EditorView::EditorView(EffectComponent& owner) : owner_(owner), timer_(*this) {
    static_cast<IComponent&>(owner_).addRef();
}

EditorView::~EditorView() {
    if (attached_) removed();
    static_cast<IComponent&>(owner_).release();
}

tresult EditorView::queryInterface(const char* id, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!sameUid(id, iid::FUnknown) && !sameUid(id, iid::IPlugView)) return kNoInterface;
    addRef();
    *obj = static_cast<IPlugView*>(this);
    return kResultOk;
}

uint32_t EditorView::addRef() { return ++refs_; }

uint32_t EditorView::release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

tresult EditorView::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kOwnPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult EditorView::attached(void* parent, FIDString type) {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue || attached_) {
        return kResultFalse;
    }
    vst2::InProcessEffect& effect = owner_.effect();
    if (!effect.isOpen() || effect.editorOpen() || !effect.openEditor(parent)) return kResultFalse;
    attached_ = true;
    timer_.start(frame_);
    return kResultOk;
}

tresult EditorView::removed() {
    if (!attached_) return kResultFalse;
    timer_.stop();
    owner_.effect().closeEditor();
    attached_ = false;
    return kResultOk;
}

void EditorView::onIdle() {
    if (attached_) owner_.effect().idleEditor();
}

tresult EditorView::onWheel(float) { return kResultFalse; }
tresult EditorView::onKeyDown(char16, int16_t, int16_t) { return kResultFalse; }
tresult EditorView::onKeyUp(char16, int16_t, int16_t) { return kResultFalse; }
tresult EditorView::onFocus(TBool) { return kResultOk; }
tresult EditorView::canResize() { return kResultFalse; }

bool EditorView::fixedSize(ViewRect& rect) {
    int width = 0, height = 0;
    if (!owner_.effect().editorSize(width, height)) return false;
    rect = ViewRect{0, 0, width, height};
    return true;
}

tresult EditorView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    return fixedSize(*size) ? kResultOk : kResultFalse;
}

tresult EditorView::onSize(ViewRect* newSize) {
    if (newSize == nullptr) return kInvalidArgument;
    ViewRect own{};
    if (!fixedSize(own)) return kResultFalse;
    const bool same = newSize->right - newSize->left == own.right &&
                      newSize->bottom - newSize->top == own.bottom;
    return same ? kResultOk : kResultFalse;
}

tresult EditorView::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    if (frame_ == nullptr) timer_.stop();
    else if (attached_) timer_.start(frame_);
    return kResultOk;
}

tresult EditorView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    ViewRect own{};
    if (!fixedSize(own)) return kResultFalse;
    rect->right = rect->left + own.right;
    rect->bottom = rect->top + own.bottom;
    return kResultTrue;
}

}  // namespace vst3
