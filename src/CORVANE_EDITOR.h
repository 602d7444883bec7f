// CorrectorEditor: the pitch corrector's editor. A fixed 439 x 293 panel (one background bitmap
// that carries every caption) with 29 controls and views: three knobs with numeric fields, the
// inhibit button, the two scale-slot buttons, a one-octave keyboard of LEDs, six menus, the note
// name display and the input-pitch meter. It keeps the controls and the plug-in's 35 parameters
// in step in both directions, shows the metering, and serves the two hotkeys.
//
// Sections of the class:
//   1. lifecycle: construction, open, close (CORVANE_EDITOR.cpp)
//   2. control to parameter: valueChanged, the key click (CORVANE_EDITOR.cpp)
//   3. parameter to control: setParameter and the update operations (CORVANE_EDITOR.cpp)
//   4. metering: setPitchClass, setCents, setMidiNote (CORVANE_EDITOR.cpp)
//   5. text conversions of the fields and the note display (CORVANE_EDITOR.cpp)
//   6. idle and hotkeys (osdep.cpp)
//
// Threads. Every operation of this class runs on the host's GUI thread. What the audio thread or
// host automation tells the editor (parameter changes, pitch class, cents, MIDI note) reaches it
// only through the plug-in's EditorMailbox, which idle empties and applies to the controls
// before it draws; nothing here touches a control from another thread. Every operation that
// touches a control does nothing while the editor is closed (no frame).
#pragma once

#include <cstdint>

#include "platform/gui/gui.h"
#include "src/vstgui_aux.h"
#include "src/vstgui_bmp.h"

class EditorMailbox;

// Tags of the editor's own controls (0..34 are parameter indices).
enum CorrectorEditorTag : int32_t {
    kTagScale1Button = 35,
    kTagScale2Button = 36,
    kTagFirstKey = 37,  // 37..48: pitch class C..B
    kTagRatioEdit = 49,
    kTagSmoothingEdit = 50,
    kTagCalibrationEdit = 51,
};

// The inhibit hotkey: the Windows virtual-key code polled for each choice of "Inh. hotkey"
// (0 = "MOUSE": nothing is polled; 16 = VK_SHIFT; 17 = VK_CONTROL).
constexpr int kInhibitHotkeyKeys[3] = {0, 16, 17};

// The scale toggle hotkey: the key event each choice of "Scale toggle hotkey" matches. A pattern
// with a virtual key matches that virtual key; one with a character matches key events that
// carry that character and no virtual key (the main keyboard's digits).
struct ScaleHotkeyCode {
    int32_t character;
    unsigned char virt;
};
constexpr ScaleHotkeyCode kScaleHotkeyCodes[11] = {
    {0, 0},                   // "NONE": never matches
    {0, vst2::kVKeyTab},      // "TAB"
    {0, vst2::kVKeyDecimal},  // "NUM ."
    {'1', 0},                 // "1"
    {'2', 0},                 // "2"
    {'3', 0},                 // "3"
    {'4', 0},                 // "4"
    {0, vst2::kVKeyNumpad1},  // "NUM 1"
    {0, vst2::kVKeyNumpad2},  // "NUM 2"
    {0, vst2::kVKeyNumpad3},  // "NUM 3"
    {0, vst2::kVKeyNumpad4},  // "NUM 4"
};

// True when a key event matches a scale-hotkey pattern (the modifier is not examined).
bool scaleHotkeyMatches(const ScaleHotkeyCode& pattern, const vst2::VstKeyCode& key);

class CorrectorEditor : public AEffGUIEditor, public CControlListener {
public:
    // ---- 1. lifecycle
    // effect: the plug-in. mailbox: the plug-in's hand-over of parameter changes and metering,
    // emptied by idle (null: nothing arrives that way; tests may then call setParameter and the
    // metering operations directly). Loads the background bitmap and sets the window rectangle.
    explicit CorrectorEditor(vst2::AudioEffect* effect, EditorMailbox* mailbox = nullptr);
    ~CorrectorEditor() override;

    // Builds the panel into the host's window (HWND, or an X11 window id; null gives a headless
    // panel, drawn in memory only). A second open without close rebuilds the panel. Returns
    // true when the panel is in a window, false for a null one (nothing is shown).
    bool open(void* systemWindow) override;
    // Deletes the frame with every control and releases the control bitmaps.
    void close() override;
    bool isOpen() const { return frame != nullptr; }

    // ---- 6. idle and hotkeys (osdep.cpp)
    // Applies what the mailbox holds, polls the inhibit hotkey, then redraws what changed.
    void idle() override;
    // The scale toggle hotkey: -64 when the key was used, -1 otherwise. Keys that arrive from the
    // host while a text field is being edited or a menu list is open go there first.
    int32_t onKeyDown(vst2::VstKeyCode& keyCode) override;

    // ---- 3. parameter to control
    // Brings the controls into line with parameter `index` (values read back from the plug-in;
    // only Inhibit uses `value`).
    void setParameter(int32_t index, float value) override;
    // Each returns true when it changed something that must be redrawn; false (and nothing
    // done) while closed. A control is changed only when it differs from what it should show.
    bool updateRatioControls();
    bool updateSmoothingControls();
    bool updateCalibrationControls();
    bool updateScaleControls();
    bool updateKeyboard();
    bool updateHotkeyMenus();
    bool updateAllControls();

    // ---- 2. control to parameter
    void valueChanged(CDrawContext* context, CControl* control) override;
    // The host's edit gestures of a control, by its tag: parameter tags pass, the two scale
    // buttons stand for Select scale, the editor's other tags (keys, fields) send none.
    bool beginEdit(int32_t tag) override;
    bool endEdit(int32_t tag) override;

    // ---- 4. metering
    // value 0..11: the input's pitch class; -100: no pitch.
    void setPitchClass(float value);
    // -50..50 cents; -100: no pitch.
    void setCents(float value);
    // The MIDI target note, -1 = none; shown in the MIDI scales. Not kept while closed.
    void setMidiNote(int note);
    int getCurrentMidiNote() const { return currentMidiNote; }

    // ---- 5. text conversions (input and output hold kMaxTextSize bytes)
    // The typed number (atof), clamped to the parameter's range, in its display form.
    static void ratioTextConvert(const char* input, char* output);
    static void smoothingTextConvert(const char* input, char* output);
    static void calibrationTextConvert(const char* input, char* output);
    // The note name of a pitch class 0..11 (truncated); empty outside that range.
    static void noteNameConvert(float value, char* text);

private:
    struct Slot {
        int noteBase;        // first of the slot's twelve note parameters
        int scaleParameter;  // the slot's scale parameter
        int scaleIndex;      // the slot's scale, 0..15
    };
    Slot activeSlot();
    float getParameter(int index);
    void setParameterAutomated(int index, float value);
    bool updateKnobAndField(int parameter, CStripKnob* knob, CTextEdit* field);
    bool selectEntry(COptionMenu* menu, int index);
    void keyClicked(CKeyLed* keyLed, int pitchClass, float value);
    void applyMailbox();
    void discardMailbox();
    void pollInhibitHotkey();
    void loadControlBitmaps();
    void releaseControlBitmaps();
    void clearControlPointers();

    CStripKnob* ratioKnob = nullptr;
    CStripKnob* smoothingKnob = nullptr;
    CStripKnob* calibrationKnob = nullptr;
    CKickButton* inhibitButton = nullptr;
    COnOffButton* scale1Button = nullptr;
    COnOffButton* scale2Button = nullptr;
    CKeyLed* keyLeds[12] = {};
    COptionMenu* scale1Menu = nullptr;
    COptionMenu* scale2Menu = nullptr;
    COptionMenu* keyMenu = nullptr;
    COptionMenu* midiChannelMenu = nullptr;
    COptionMenu* inhibitHotkeyMenu = nullptr;
    COptionMenu* scaleHotkeyMenu = nullptr;
    CTextEdit* ratioEdit = nullptr;
    CTextEdit* smoothingEdit = nullptr;
    CTextEdit* calibrationEdit = nullptr;
    CParamDisplay* noteDisplay = nullptr;
    CDeviationMeter* deviationMeter = nullptr;

    CBitmap* backgroundBitmap = nullptr;  // 128, for the editor's lifetime
    // The control bitmaps, loaded by open and released by close, in loading order: 129, 130,
    // 135, 132, 131, 136, 137, 138, 139, 140, 141, 142, 143.
    CBitmap* buttonBitmap = nullptr;           // 129
    CBitmap* knobBitmap = nullptr;             // 130
    CBitmap* calibrationKnobBitmap = nullptr;  // 135
    CBitmap* whiteKeyBitmap = nullptr;         // 132
    CBitmap* blackKeyBitmap = nullptr;         // 131
    CBitmap* inhibitHotkeyBitmap = nullptr;    // 136
    CBitmap* scaleHotkeyBitmap = nullptr;      // 137
    CBitmap* scale1Bitmap = nullptr;           // 138
    CBitmap* scale2Bitmap = nullptr;           // 139
    CBitmap* keyBitmap = nullptr;              // 140
    CBitmap* midiChannelBitmap = nullptr;      // 141
    CBitmap* noteBitmap = nullptr;             // 142
    CBitmap* meterBitmap = nullptr;            // 143

    int32_t currentMidiNote = -1;
    EditorMailbox* mailbox;
};
