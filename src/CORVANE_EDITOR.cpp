// CorrectorEditor: the panel's layout, its lifecycle, the two-way parameter sync, the metering
// entry points and the text conversions. Idle and the hotkeys are in osdep.cpp.
//
// Sections:
//   1. layout tables
//   2. construction, open, close
//   3. control to parameter: valueChanged and the key click
//   4. parameter to control: setParameter and the update operations
//   5. metering
//   6. text conversions
#include "CORVANE_EDITOR.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CORVANE_E.h"
#include "par_enum.h"

// ---- 1. Layout tables -------------------------------------------------------------------------

namespace {

constexpr int kPanelWidth = 439;
constexpr int kPanelHeight = 293;

constexpr int kKnobImages = 37;
constexpr int kKnobImageHeight = 34;
constexpr CPoint kKnobOffset(21, 21);
constexpr int kButtonImageHeight = 31;

constexpr CRect kRatioKnobRect(265, 210, 309, 244);
constexpr CRect kSmoothingKnobRect(323, 210, 367, 244);
constexpr CRect kCalibrationKnobRect(380, 210, 424, 244);
constexpr CRect kInhibitButtonRect(203, 222, 225, 253);
constexpr CRect kScale1ButtonRect(391, 88, 413, 119);
constexpr CRect kScale2ButtonRect(391, 140, 413, 171);
constexpr CRect kScale1MenuRect(265, 97, 379, 109);
constexpr CRect kScale2MenuRect(265, 149, 379, 161);
constexpr CRect kKeyMenuRect(193, 97, 232, 109);
constexpr CRect kMidiChannelMenuRect(193, 149, 232, 161);
constexpr CRect kInhibitHotkeyMenuRect(9, 19, 90, 31);
constexpr CRect kScaleHotkeyMenuRect(105, 19, 186, 31);
constexpr CRect kRatioEditRect(272, 244, 299, 256);
constexpr CRect kSmoothingEditRect(330, 244, 357, 256);
constexpr CRect kCalibrationEditRect(388, 244, 415, 256);
constexpr CRect kNoteDisplayRect(288, 45, 309, 57);
constexpr CRect kDeviationMeterRect(207, 62, 391, 70);

// The keyboard: C at the bottom, B at the top. White keys are 26 rows high at x 87..121 with the
// LED at (14, 6); black keys 16 rows at x 33..78 with the LED at (30, 0).
constexpr int kKeyLedTops[12] = {244, 235, 213, 203, 182, 150, 140, 118, 108, 86, 76, 55};
constexpr bool kBlackKey[12] = {false, true, false, true, false, false,
                                true, false, true, false, true, false};

CRect keyRect(int pitchClass) {
    const int top = kKeyLedTops[pitchClass];
    return kBlackKey[pitchClass] ? CRect(33, top, 78, top + 16) : CRect(87, top, 121, top + 26);
}

constexpr CColor kTextColor(255, 255, 0);

constexpr int kNoteBase[2] = {kParamScale1Notes, kParamScale2Notes};
constexpr int kScaleParameter[2] = {kParamScale1, kParamScale2};

// Entry 12 of the key menu: the MIDI note shown in the MIDI scales.
constexpr int kMidiNoteEntry = 12;

const ParamDescriptor& row(int index) { return kCorrectorParams[index]; }

// A plain value as an entry or table index (plain values of this plug-in are whole numbers).
int plainIndex(int parameter, float normalised) {
    return static_cast<int>(row(parameter).toPlain(normalised));
}

void styleText(CParamDisplay* view) {
    view->setFont(kNormalFontVerySmall);
    view->setFontColor(kTextColor);
}

COptionMenu* makeMenu(const CRect& rect, CControlListener* listener, int32_t tag, CBitmap* bitmap) {
    auto* menu = new COptionMenu(rect, listener, tag, bitmap, bitmap, 0);
    styleText(menu);
    return menu;
}

CTextEdit* makeField(const CRect& rect, CControlListener* listener, int32_t tag,
                     CTextEdit::TextEditConvert convert) {
    auto* field = new CTextEdit(rect, listener, tag, nullptr, nullptr, 0);
    styleText(field);
    field->setTextEditConvert(convert);
    return field;
}

void loadIfMissing(CBitmap*& bitmap, int resource) {
    if (bitmap == nullptr) bitmap = new CBitmap(resource);
}

void release(CBitmap*& bitmap) {
    if (bitmap != nullptr) bitmap->forget();
    bitmap = nullptr;
}

// The typed number converted for the field of `parameter`.
void convertTypedNumber(int parameter, const char* input, char* output) {
    const float typed = static_cast<float>(std::atof(input));
    row(parameter).formatDisplay(row(parameter).toNormalized(typed), output, kMaxTextSize);
}

}  // namespace

bool scaleHotkeyMatches(const ScaleHotkeyCode& pattern, const vst2::VstKeyCode& key) {
    if (pattern.virt != 0 && pattern.virt == key.virt) return true;
    return pattern.character != 0 && pattern.character == key.character && key.virt == 0;
}

// ---- 2. Construction, open, close ---------------------------------------------------------------

CorrectorEditor::CorrectorEditor(vst2::AudioEffect* effect, EditorMailbox* mailbox)
    : AEffGUIEditor(effect), mailbox(mailbox) {
    backgroundBitmap = new CBitmap(128);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(backgroundBitmap->getHeight());
    rect.right = static_cast<int16_t>(backgroundBitmap->getWidth());
}

CorrectorEditor::~CorrectorEditor() {
    if (frame != nullptr) close();
    release(backgroundBitmap);
}

void CorrectorEditor::loadControlBitmaps() {
    loadIfMissing(buttonBitmap, 129);
    loadIfMissing(knobBitmap, 130);
    loadIfMissing(calibrationKnobBitmap, 135);
    loadIfMissing(whiteKeyBitmap, 132);
    loadIfMissing(blackKeyBitmap, 131);
    loadIfMissing(inhibitHotkeyBitmap, 136);
    loadIfMissing(scaleHotkeyBitmap, 137);
    loadIfMissing(scale1Bitmap, 138);
    loadIfMissing(scale2Bitmap, 139);
    loadIfMissing(keyBitmap, 140);
    loadIfMissing(midiChannelBitmap, 141);
    loadIfMissing(noteBitmap, 142);
    loadIfMissing(meterBitmap, 143);
}

void CorrectorEditor::releaseControlBitmaps() {
    for (CBitmap** b : {&buttonBitmap, &knobBitmap, &calibrationKnobBitmap, &whiteKeyBitmap,
                        &blackKeyBitmap, &inhibitHotkeyBitmap, &scaleHotkeyBitmap, &scale1Bitmap,
                        &scale2Bitmap, &keyBitmap, &midiChannelBitmap, &noteBitmap, &meterBitmap})
        release(*b);
}

void CorrectorEditor::clearControlPointers() {
    ratioKnob = smoothingKnob = calibrationKnob = nullptr;
    inhibitButton = nullptr;
    scale1Button = scale2Button = nullptr;
    for (CKeyLed*& led : keyLeds) led = nullptr;
    scale1Menu = scale2Menu = keyMenu = midiChannelMenu = nullptr;
    inhibitHotkeyMenu = scaleHotkeyMenu = nullptr;
    ratioEdit = smoothingEdit = calibrationEdit = nullptr;
    noteDisplay = nullptr;
    deviationMeter = nullptr;
}

bool CorrectorEditor::open(void* systemWindow) {
    if (frame != nullptr) close();  // a host that opens twice gets one panel
    AEffGUIEditor::open(systemWindow);
    loadControlBitmaps();

    frame = new CFrame(CRect(0, 0, kPanelWidth, kPanelHeight), systemWindow, this);
    frame->setBackground(backgroundBitmap);

    ratioKnob = new CStripKnob(kRatioKnobRect, this, kParamRatio, kKnobImages, kKnobImageHeight,
                               knobBitmap, kKnobOffset);
    frame->addView(ratioKnob);
    smoothingKnob = new CStripKnob(kSmoothingKnobRect, this, kParamSmoothing, kKnobImages,
                                   kKnobImageHeight, knobBitmap, kKnobOffset);
    frame->addView(smoothingKnob);
    calibrationKnob = new CStripKnob(kCalibrationKnobRect, this, kParamCalibration, kKnobImages,
                                     kKnobImageHeight, calibrationKnobBitmap, kKnobOffset);
    calibrationKnob->setDefaultValue(row(kParamCalibration).defaultNormalized());
    frame->addView(calibrationKnob);

    inhibitButton = new CKickButton(kInhibitButtonRect, this, kParamInhibit, kButtonImageHeight,
                                    buttonBitmap, CPoint(0, 0));
    frame->addView(inhibitButton);
    scale1Button = new COnOffButton(kScale1ButtonRect, this, kTagScale1Button, buttonBitmap);
    frame->addView(scale1Button);
    scale2Button = new COnOffButton(kScale2ButtonRect, this, kTagScale2Button, buttonBitmap);
    frame->addView(scale2Button);

    for (int i = 0; i < 12; ++i) {
        CKeyLed* led = new CKeyLed(keyRect(i), this, kTagFirstKey + i,
                                   kBlackKey[i] ? blackKeyBitmap : whiteKeyBitmap);
        led->ledOffsetX = kBlackKey[i] ? 30 : 14;
        led->ledOffsetY = kBlackKey[i] ? 0 : 6;
        keyLeds[i] = led;
        frame->addView(led);
    }

    // Each view goes to the frame, which owns it, before its entries are added: an allocation
    // that fails on the way leaves nothing that the frame's deletion misses.
    scale1Menu = makeMenu(kScale1MenuRect, this, kParamScale1, scale1Bitmap);
    frame->addView(scale1Menu);
    scale2Menu = makeMenu(kScale2MenuRect, this, kParamScale2, scale2Bitmap);
    frame->addView(scale2Menu);
    char text[kMaxTextSize];
    for (int i = 0; i < scaleCount(); ++i) {
        std::snprintf(text, sizeof text, "%s", scaleName(0, i));
        scale1Menu->addEntry(text);
        std::snprintf(text, sizeof text, "%s", scaleName(1, i));
        scale2Menu->addEntry(text);
    }

    keyMenu = makeMenu(kKeyMenuRect, this, kParamKey, keyBitmap);
    frame->addView(keyMenu);
    for (const char* name : kNoteNames) keyMenu->addEntry(name);

    midiChannelMenu = makeMenu(kMidiChannelMenuRect, this, kParamMidiChannel, midiChannelBitmap);
    frame->addView(midiChannelMenu);
    for (int channel = 1; channel <= 16; ++channel) {
        std::snprintf(text, sizeof text, "%d", channel);
        midiChannelMenu->addEntry(text);
    }

    inhibitHotkeyMenu = makeMenu(kInhibitHotkeyMenuRect, this, kParamInhibitHotkey,
                                 inhibitHotkeyBitmap);
    frame->addView(inhibitHotkeyMenu);
    for (const char* name : kInhibitHotkeyNames) inhibitHotkeyMenu->addEntry(name);
    scaleHotkeyMenu = makeMenu(kScaleHotkeyMenuRect, this, kParamScaleHotkey, scaleHotkeyBitmap);
    frame->addView(scaleHotkeyMenu);
    for (const char* name : kScaleHotkeyNames) scaleHotkeyMenu->addEntry(name);

    ratioEdit = makeField(kRatioEditRect, this, kTagRatioEdit, &ratioTextConvert);
    frame->addView(ratioEdit);
    smoothingEdit = makeField(kSmoothingEditRect, this, kTagSmoothingEdit, &smoothingTextConvert);
    frame->addView(smoothingEdit);
    calibrationEdit = makeField(kCalibrationEditRect, this, kTagCalibrationEdit,
                                &calibrationTextConvert);
    frame->addView(calibrationEdit);

    noteDisplay = new CParamDisplay(kNoteDisplayRect, noteBitmap, 0);
    noteDisplay->setMin(-1.0f);
    noteDisplay->setMax(11.0f);
    noteDisplay->setStringConvert(&noteNameConvert);
    frame->addView(noteDisplay);
    styleText(noteDisplay);

    deviationMeter = new CDeviationMeter(kDeviationMeterRect, meterBitmap);
    frame->addView(deviationMeter);

    // Values that were handed over while the panel was closed are not shown: the panel starts
    // from the plug-in's current parameters, no MIDI note and no pitch. The plug-in sends the
    // pitch only when it changes, so it is asked to send the current one after its next block;
    // otherwise a steadily held note would stay unnamed after a reopen.
    discardMailbox();
    if (mailbox != nullptr) mailbox->requestMeterValues();
    currentMidiNote = -1;
    updateAllControls();
    // The momentary button shows the current Inhibit state (off in every stored default).
    inhibitButton->setValue(getParameter(kParamInhibit) >= 0.5f ? 1.0f : 0.0f);
    setPitchClass(-100.0f);
    setCents(-100.0f);
    postUpdate();
    // Without a window the panel is drawn in memory only (headless snapshots); a host is told
    // that no editor is shown.
    return systemWindow != nullptr;
}

void CorrectorEditor::close() {
    AEffGUIEditor::close();  // deletes the frame and every control in it
    clearControlPointers();
    releaseControlBitmaps();
}

// ---- 3. Control to parameter ----------------------------------------------------------------------

float CorrectorEditor::getParameter(int index) { return effect->getParameter(index); }

// The plug-in stores the value and tells the host; the controls follow at once (this is the GUI
// thread), so a control the user just touched never shows a stale state until the next idle.
// The plug-in's hand-over of the same change finds them in line and changes nothing.
void CorrectorEditor::setParameterAutomated(int index, float value) {
    effect->setParameterAutomated(index, value);
    setParameter(index, getParameter(index));
}

namespace {
// The parameter a control's gesture is about, or -1.
int gestureParameter(int32_t tag) {
    if (tag >= 0 && tag < kNumCorrectorParams) return tag;
    if (tag == kTagScale1Button || tag == kTagScale2Button) return kParamSelectScale;
    return -1;
}
}  // namespace

bool CorrectorEditor::beginEdit(int32_t tag) {
    const int parameter = gestureParameter(tag);
    return parameter >= 0 && AEffGUIEditor::beginEdit(parameter);
}

bool CorrectorEditor::endEdit(int32_t tag) {
    const int parameter = gestureParameter(tag);
    return parameter >= 0 && AEffGUIEditor::endEdit(parameter);
}

CorrectorEditor::Slot CorrectorEditor::activeSlot() {
    const int slot = getParameter(kParamSelectScale) < 0.5f ? 0 : 1;
    const int scaleParameter = kScaleParameter[slot];
    return {kNoteBase[slot], scaleParameter,
            plainIndex(scaleParameter, getParameter(scaleParameter))};
}

void CorrectorEditor::valueChanged(CDrawContext* context, CControl* control) {
    if (control == nullptr) return;
    const int32_t tag = control->getTag();
    const float v = control->getValue();
    switch (tag) {
        case kParamRatio:
        case kParamCalibration:
        case kParamSmoothing:
            setParameterAutomated(tag, v);
            break;
        case kParamInhibit:
            if (inhibitHotkeyMenu != nullptr && inhibitHotkeyMenu->getCurrent() == 0) {
                setParameterAutomated(kParamInhibit, v);
            } else {
                // The button works only while the inhibit hotkey is the mouse.
                control->setValue(0.0f);
                control->setDirty(true);
            }
            break;
        case kParamScale1:
        case kParamScale2:
        case kParamKey:
        case kParamInhibitHotkey:
        case kParamScaleHotkey: {
            const auto* menu = static_cast<const COptionMenu*>(control);
            setParameterAutomated(tag, row(tag).toNormalized(float(menu->getCurrent())));
            break;
        }
        case kParamMidiChannel: {
            const auto* menu = static_cast<const COptionMenu*>(control);
            setParameterAutomated(tag, row(tag).toNormalized(float(menu->getCurrent() + 1)));
            break;
        }
        case kTagScale1Button:
            setParameterAutomated(kParamSelectScale, 0.0f);
            break;
        case kTagScale2Button:
            setParameterAutomated(kParamSelectScale, 1.0f);
            break;
        case kTagRatioEdit:
        case kTagSmoothingEdit:
        case kTagCalibrationEdit: {
            const int parameter = tag == kTagRatioEdit       ? kParamRatio
                                  : tag == kTagSmoothingEdit ? kParamSmoothing
                                                             : kParamCalibration;
            char text[kMaxTextSize];
            static_cast<const CTextEdit*>(control)->getText(text);
            const float typed = static_cast<float>(std::atof(text));
            setParameterAutomated(parameter, row(parameter).toNormalized(typed));
            break;
        }
        default:
            if (tag >= kTagFirstKey && tag < kTagFirstKey + 12)
                keyClicked(static_cast<CKeyLed*>(control), tag - kTagFirstKey, v);
            break;
    }
    control->update(context);
}

// A click on key k (the toolkit has toggled it: v is 1 when the user switched the note on). A
// slot that does not hold its user scale is first turned into it, with the notes of the scale
// it showed; the last note of a slot cannot be switched off.
void CorrectorEditor::keyClicked(CKeyLed* keyLed, int k, float v) {
    const Slot slot = activeSlot();
    if (slot.scaleIndex != userScaleIndex()) {
        setParameterAutomated(slot.scaleParameter,
                              row(slot.scaleParameter).toNormalized(float(userScaleIndex())));
        const int key = plainIndex(kParamKey, getParameter(kParamKey));
        const int mask = patternToMask(kScalePatterns[slot.scaleIndex], key);
        for (int i = 0; i < 12; ++i)
            setParameterAutomated(slot.noteBase + i, (mask >> i) & 1 ? 1.0f : 0.0f);
    }
    if (v >= 0.5f) {
        setParameterAutomated(slot.noteBase + k, v);
        return;
    }
    for (int j = 0; j < 12; ++j) {
        if (j != k && getParameter(slot.noteBase + j) >= 0.5f) {
            setParameterAutomated(slot.noteBase + k, v);
            return;
        }
    }
    // The last note on stays on.
    keyLed->setValue(1.0f);
    keyLed->setDirty(true);
    postUpdate();
}

// ---- 4. Parameter to control ----------------------------------------------------------------------

void CorrectorEditor::setParameter(int32_t index, float value) {
    if (frame == nullptr) return;
    bool changed = false;
    if (index == kParamRatio) {
        changed = updateRatioControls();
    } else if (index == kParamCalibration) {
        changed = updateCalibrationControls();
    } else if (index == kParamSmoothing) {
        changed = updateSmoothingControls();
    } else if (index == kParamInhibit) {
        if (inhibitButton->getValue() != value) {
            inhibitButton->setValue(value);
            changed = true;
        }
    } else if (index >= kParamSelectScale && index < kParamInhibitHotkey) {
        changed = updateScaleControls();
    } else if (index == kParamInhibitHotkey || index == kParamScaleHotkey) {
        changed = updateHotkeyMenus();
    }
    if (changed) postUpdate();
}

bool CorrectorEditor::updateKnobAndField(int parameter, CStripKnob* knob, CTextEdit* field) {
    if (frame == nullptr) return false;
    const float n = getParameter(parameter);
    char text[kMaxTextSize];
    row(parameter).formatDisplay(n, text, sizeof text);
    bool changed = false;
    if (knob->getValue() != n) {
        knob->setValue(n);
        changed = true;
    }
    if (std::strcmp(field->getText(), text) != 0) {
        field->setText(text);
        changed = true;
    }
    return changed;
}

bool CorrectorEditor::updateRatioControls() {
    return updateKnobAndField(kParamRatio, ratioKnob, ratioEdit);
}

bool CorrectorEditor::updateSmoothingControls() {
    return updateKnobAndField(kParamSmoothing, smoothingKnob, smoothingEdit);
}

bool CorrectorEditor::updateCalibrationControls() {
    return updateKnobAndField(kParamCalibration, calibrationKnob, calibrationEdit);
}

bool CorrectorEditor::selectEntry(COptionMenu* menu, int index) {
    if (menu->getCurrent() == index) return false;
    return menu->setCurrent(index);
}

bool CorrectorEditor::updateScaleControls() {
    if (frame == nullptr) return false;
    bool changed = false;
    const float t = getParameter(kParamSelectScale) < 0.5f ? 0.0f : 1.0f;
    if (scale1Button->getValue() != 1.0f - t) {
        scale1Button->setValue(1.0f - t);
        changed = true;
    }
    if (scale2Button->getValue() != t) {
        scale2Button->setValue(t);
        changed = true;
    }
    changed |= selectEntry(scale1Menu, plainIndex(kParamScale1, getParameter(kParamScale1)));
    changed |= selectEntry(scale2Menu, plainIndex(kParamScale2, getParameter(kParamScale2)));
    changed |= selectEntry(midiChannelMenu,
                           plainIndex(kParamMidiChannel, getParameter(kParamMidiChannel)) - 1);
    changed |= updateKeyboard();
    return changed;
}

bool CorrectorEditor::updateKeyboard() {
    if (frame == nullptr) return false;
    const Slot slot = activeSlot();
    const bool midi = isMidiScale(slot.scaleIndex);
    const bool user = slot.scaleIndex == userScaleIndex();
    bool changed = false;

    const int key = plainIndex(kParamKey, getParameter(kParamKey));
    if (midi) {
        // Entry 12 shows the MIDI note; the key plays no part.
        if (keyMenu->getNbEntries() <= kMidiNoteEntry) {
            keyMenu->addEntry("0");
            changed = true;
        }
        char text[kMaxTextSize];
        if (currentMidiNote < 0)
            std::snprintf(text, sizeof text, "--");
        else
            std::snprintf(text, sizeof text, "%d", currentMidiNote);
        const char* shown = keyMenu->getEntry(kMidiNoteEntry);
        if (shown == nullptr || std::strcmp(shown, text) != 0) {
            keyMenu->setEntry(kMidiNoteEntry, text);
            changed = true;
        }
        changed |= selectEntry(keyMenu, kMidiNoteEntry);
        keyMenu->setMouseEnabled(false);
    } else {
        if (keyMenu->getNbEntries() > kMidiNoteEntry) {
            keyMenu->setCurrent(0);
            keyMenu->removeEntry(kMidiNoteEntry);
            changed = true;
        }
        changed |= selectEntry(keyMenu, key);
        keyMenu->setMouseEnabled(true);
    }

    const int mask = (midi || user) ? 0 : patternToMask(kScalePatterns[slot.scaleIndex], key);
    const int midiPitchClass = currentMidiNote >= 0 ? currentMidiNote % 12 : -1;
    for (int i = 0; i < 12; ++i) {
        bool on;
        if (midi)
            on = i == midiPitchClass;
        else if (user)
            on = getParameter(slot.noteBase + i) >= 0.5f;
        else
            on = (mask >> i) & 1;
        const float target = on ? 1.0f : 0.0f;
        if (keyLeds[i]->getValue() != target) {
            keyLeds[i]->setValue(target);
            changed = true;
        }
        keyLeds[i]->setMouseEnabled(!midi);
    }
    return changed;
}

bool CorrectorEditor::updateHotkeyMenus() {
    if (frame == nullptr) return false;
    bool changed = selectEntry(inhibitHotkeyMenu,
                               plainIndex(kParamInhibitHotkey, getParameter(kParamInhibitHotkey)));
    changed |= selectEntry(scaleHotkeyMenu,
                           plainIndex(kParamScaleHotkey, getParameter(kParamScaleHotkey)));
    return changed;
}

bool CorrectorEditor::updateAllControls() {
    if (frame == nullptr) return false;
    bool changed = updateRatioControls();
    changed |= updateCalibrationControls();
    changed |= updateSmoothingControls();
    changed |= updateScaleControls();
    changed |= updateHotkeyMenus();
    return changed;
}

// ---- 5. Metering ----------------------------------------------------------------------------------
// A control redraws when its value differs from the one it last drew, so a value sent twice
// costs no drawing.

void CorrectorEditor::setPitchClass(float value) {
    if (frame == nullptr) return;
    noteDisplay->setValue(value);
    postUpdate();
}

void CorrectorEditor::setCents(float value) {
    if (frame == nullptr) return;
    deviationMeter->setValue(value);
    postUpdate();
}

void CorrectorEditor::setMidiNote(int note) {
    if (frame == nullptr) return;
    currentMidiNote = note;
    if (updateKeyboard()) postUpdate();
}

// ---- 6. Text conversions --------------------------------------------------------------------------

void CorrectorEditor::ratioTextConvert(const char* input, char* output) {
    convertTypedNumber(kParamRatio, input, output);
}

void CorrectorEditor::smoothingTextConvert(const char* input, char* output) {
    convertTypedNumber(kParamSmoothing, input, output);
}

void CorrectorEditor::calibrationTextConvert(const char* input, char* output) {
    convertTypedNumber(kParamCalibration, input, output);
}

void CorrectorEditor::noteNameConvert(float value, char* text) {
    if (!(value >= 0.0f && value <= 11.0f)) {  // NaN included
        text[0] = 0;
        return;
    }
    std::snprintf(text, kMaxTextSize, "%s", kNoteNames[static_cast<int>(value)]);
}
