// AEffGUIEditor: registration with the effect, the window rectangle, idle redraw, gestures.
#include "platform/gui/editor.h"

#include "platform/gui/frame.h"

AEffGUIEditor::AEffGUIEditor(vst2::AudioEffect* effect) : vst2::AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() {
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(vst2::ERect** out) {
    if (out == nullptr) return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    postUpdate();
    return true;
}

void AEffGUIEditor::close() {
    delete frame;
    frame = nullptr;
}

void AEffGUIEditor::idle() {
    if (updateFlag.exchange(false, std::memory_order_acq_rel)) update();
    if (frame != nullptr) frame->idle();
}

void AEffGUIEditor::draw(vst2::ERect* area) {
    (void)area;
    if (frame == nullptr) return;
    frame->redraw();
    frame->updateDirty();
    frame->present();
}

// Controls whose tags are not parameters of the effect (the editor's own buttons and fields)
// send no gesture: a host is told only about parameters it knows.
static vst2::AudioEffectX* gestureTarget(vst2::AudioEffect* effect, int32_t index) {
    auto* extended = dynamic_cast<vst2::AudioEffectX*>(effect);
    if (extended == nullptr || index < 0 || index >= extended->getAeffect()->numParams) return nullptr;
    return extended;
}

bool AEffGUIEditor::beginEdit(int32_t index) {
    vst2::AudioEffectX* target = gestureTarget(effect, index);
    return target != nullptr && target->beginEdit(index);
}

bool AEffGUIEditor::endEdit(int32_t index) {
    vst2::AudioEffectX* target = gestureTarget(effect, index);
    return target != nullptr && target->endEdit(index);
}
