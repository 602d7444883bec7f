// CorrectorEditor's idle and hotkeys, and the asynchronous key state they poll.
//
// Idle, on the GUI thread, in this order: what the plug-in handed over since the last idle is
// applied to the controls (parameter changes, then pitch class, cents and MIDI note); the inhibit
// hotkey is polled; then the toolkit draws every control that changed and pumps the window's
// input. So whatever reached the plug-in before an idle is on the screen after it.
#include "osdep.h"

#include "CORVANE_E.h"
#include "CORVANE_EDITOR.h"
#include "par_enum.h"
#include "platform/gui/popup_list.h"

bool isAsyncKeyDown(const CFrame* frame, int virtualKey) {
    if (virtualKey == kVirtualKeyShift) return isModifierKeyDown(frame, ModifierKey::kShift);
    if (virtualKey == kVirtualKeyControl) return isModifierKeyDown(frame, ModifierKey::kControl);
    return false;
}

void CorrectorEditor::idle() {
    if (frame != nullptr) {
        applyMailbox();
        pollInhibitHotkey();
    }
    AEffGUIEditor::idle();
}

// The parameters are re-read from the plug-in, so a value changed twice since the last idle is
// shown once, at its newest. The scale controls follow 29 parameters; they are brought into line
// once however many of them changed.
void CorrectorEditor::applyMailbox() {
    if (mailbox == nullptr) return;
    const uint64_t changed = mailbox->takeChangedParameters();
    if (changed != 0) {
        bool scaleChanged = false;
        for (int i = 0; i < kNumCorrectorParams; ++i) {
            if (!(changed & (uint64_t{1} << i))) continue;
            if (i >= kParamSelectScale && i < kParamInhibitHotkey) {
                scaleChanged = true;
                continue;
            }
            setParameter(i, getParameter(i));
        }
        if (scaleChanged) setParameter(kParamSelectScale, getParameter(kParamSelectScale));
    }
    float value;
    int note;
    if (mailbox->takePitchClass(value)) setPitchClass(value);
    if (mailbox->takeCents(value)) setCents(value);
    if (mailbox->takeMidiNote(note)) setMidiNote(note);
    if (mailbox->takeRedraw()) postUpdate();
}

void CorrectorEditor::discardMailbox() {
    if (mailbox == nullptr) return;
    float value;
    int note;
    mailbox->takeChangedParameters();
    mailbox->takePitchClass(value);
    mailbox->takeCents(value);
    mailbox->takeMidiNote(note);
    mailbox->takeRedraw();
}

// Inhibit is on exactly while the chosen modifier is held; a change is sent only when the key's
// state differs from the button's.
void CorrectorEditor::pollInhibitHotkey() {
    const int choice = static_cast<int>(
        kCorrectorParams[kParamInhibitHotkey].toPlain(getParameter(kParamInhibitHotkey)));
    if (choice < 0 || choice >= int(sizeof kInhibitHotkeyKeys / sizeof kInhibitHotkeyKeys[0])) return;
    const int vk = kInhibitHotkeyKeys[choice];
    if (vk == 0) return;
    const bool down = isAsyncKeyDown(frame, vk);
    if (down && inhibitButton->getValue() == 0.0f) {
        inhibitButton->setValue(1.0f);
        setParameterAutomated(kParamInhibit, 1.0f);
        postUpdate();
    } else if (!down && inhibitButton->getValue() != 0.0f) {
        inhibitButton->setValue(0.0f);
        setParameterAutomated(kParamInhibit, 0.0f);
        postUpdate();
    }
}

int32_t CorrectorEditor::onKeyDown(vst2::VstKeyCode& keyCode) {
    if (frame == nullptr) return -1;
    // A key from the host while a menu list is open or a field is being edited belongs there
    // (the frame's own key events reach those views before they reach the editor).
    if (CPopupList* popup = frame->getPopup()) {
        const int32_t used = popup->keyDown(keyCode);
        frame->updateDirty();
        frame->present();
        return used;
    }
    if (CView* focus = frame->getFocusView()) {
        const int32_t used = focus->onKeyDown(keyCode);
        if (used != -1) {
            frame->updateDirty();
            frame->present();
            return used;
        }
    }
    const int choice = static_cast<int>(
        kCorrectorParams[kParamScaleHotkey].toPlain(getParameter(kParamScaleHotkey)));
    if (choice < 0 || choice >= int(sizeof kScaleHotkeyCodes / sizeof kScaleHotkeyCodes[0])) return -1;
    if (!scaleHotkeyMatches(kScaleHotkeyCodes[choice], keyCode)) return -1;
    setParameterAutomated(kParamSelectScale, getParameter(kParamSelectScale) < 0.5f ? 1.0f : 0.0f);
    postUpdate();
    return -64;
}
