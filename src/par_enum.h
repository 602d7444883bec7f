// The pitch corrector's vocabulary as constant data and pure functions: the plug-in descriptor,
// the 35 parameter rows, the 16 scales with their note patterns, the note names, the hotkey
// choices, and the rule that turns a scale, a key and a slot's user notes into the 12-bit set
// of allowed pitch classes (bit 0 = C ... bit 11 = B).
//
// Nothing here keeps state; every function is pure and may be called from any thread.
#pragma once

#include "vst/pluginbase.h"

// ---- Parameter indices ------------------------------------------------------------------------
enum CorrectorParam : int {
    kParamRatio = 0,
    kParamCalibration = 1,
    kParamSmoothing = 2,
    kParamInhibit = 3,
    kParamSelectScale = 4,
    kParamScale1 = 5,
    kParamScale2 = 6,
    kParamKey = 7,
    kParamMidiChannel = 8,
    kParamScale1Notes = 9,   // 9..20: user scale #1, pitch class C..B
    kParamScale2Notes = 21,  // 21..32: user scale #2, pitch class C..B
    kParamInhibitHotkey = 33,
    kParamScaleHotkey = 34,
    kNumCorrectorParams = 35,
};

constexpr int kNumCorrectorPrograms = 8;
constexpr int kNumScales = 16;
constexpr int kNumPitchClasses = 12;
constexpr int kFullMask = 0xFFF;

// ---- Constant tables --------------------------------------------------------------------------
extern const char* const kNoteNames[kNumPitchClasses];  // "C" ... "B"
extern const char* const kScaleNames[kNumScales];       // "MIDI EFFECT" ... "LOCRIAN"
extern const char* const kScalePatterns[kNumScales];    // note letters relative to C
extern const char* const kOffOnNames[2];                // "off", "on"
extern const char* const kSlotNames[2];                 // "#1", "#2"
extern const char* const kInhibitHotkeyNames[3];        // "MOUSE", "SHIFT", "CTRL"
extern const char* const kScaleHotkeyNames[11];         // "NONE" ... "NUM 4"

extern const ParamDescriptor kCorrectorParams[kNumCorrectorParams];
extern const PluginDescriptor kCorrectorDescriptor;

// ---- Scale functions --------------------------------------------------------------------------

// The allowed-note mask of a note pattern transposed up by key (0..11) semitones. A lower-case
// letter a-g is the natural note, an upper-case letter the note a semitone higher ("B" counts as
// C); any other character marks C.
int patternToMask(const char* pattern, int key);

// Display text of a scale in a slot (0 = slot #1, anything else = slot #2): the user scale reads
// "USER #1" or "USER #2", every other scale its plain name. An index outside 0..15 gives "".
const char* scaleName(int slot, int index);

int userScaleIndex();         // 2
bool isMidiScale(int index);  // MIDI EFFECT (0) and MIDI CORRECTION (1)
bool isMidiCorrection(int index);
int scaleCount();  // 16

// What the active scale asks of the engine: a MIDI mode, or a set of allowed pitch classes.
struct ScaleChoice {
    enum Mode { kNotes,
                kMidiEffect,
                kMidiCorrection };
    Mode mode;
    int mask;  // allowed pitch classes for kNotes; 0 in the MIDI modes
};

// Resolves a slot's scale: scaleIndex is the slot's scale (0..15, clamped into that range), key
// the shared Key (0..11), userMask the slot's twelve user notes as a mask. Key applies to
// pattern scales only; user notes are absolute pitch classes.
ScaleChoice resolveScale(int scaleIndex, int key, int userMask);
