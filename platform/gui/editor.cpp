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

bool AEffGUIEditor::beginEdit(int32_t index) {
    auto* extended = dynamic_cast<vst2::AudioEffectX*>(effect);
    return extended != nullptr && extended->beginEdit(index);
}

bool AEffGUIEditor::endEdit(int32_t index) {
    auto* extended = dynamic_cast<vst2::AudioEffectX*>(effect);
    return extended != nullptr && extended->endEdit(index);
}
