// The pitch corrector's descriptor, parameter rows, scale tables and scale functions.
#include "par_enum.h"

#include <cctype>

#include "cantorix_version.h"

const char* const kNoteNames[kNumPitchClasses] = {"C", "C#", "D", "D#", "E", "F",
                                                  "F#", "G", "G#", "A", "A#", "B"};

const char* const kScaleNames[kNumScales] = {
    "MIDI EFFECT", "MIDI CORRECTION", "USER", "CHROMATIC", "MAJOR", "MINOR",
    "HARMONIC MINOR", "MELODIC MINOR", "WHOLE TONE", "BLUES", "ARABIAN", "DORIAN",
    "PHRYGIAN", "LYDIAN", "MIXOLYDIAN", "LOCRIAN"};

// The three special scales (MIDI EFFECT, MIDI CORRECTION, USER) have no pattern.
const char* const kScalePatterns[kNumScales] = {
    "", "", "", "cCdDefFgGaAb", "cdefgab", "cdDfgGA", "cdDfgGb", "cdDfgab",
    "cdeFGA", "cDfFgA", "cCefgGb", "cdDfgaA", "cCDfgGA", "cdeFgab", "cdefgaA", "cCDfFGA"};

const char* const kOffOnNames[2] = {"off", "on"};
const char* const kSlotNames[2] = {"#1", "#2"};
const char* const kInhibitHotkeyNames[3] = {"MOUSE", "SHIFT", "CTRL"};
const char* const kScaleHotkeyNames[11] = {"NONE", "TAB", "NUM .", "1", "2", "3",
                                           "4", "NUM 1", "NUM 2", "NUM 3", "NUM 4"};

namespace {
constexpr const char* kEmpty = "";

// A user-note row: default 1 ("on") or 0 ("off").
constexpr ParamDescriptor noteRow(const char* name, float on) {
    return ParamDescriptor{on, 0.0f, 1.0f, name, kEmpty, kEnumerated, kOffOnNames};
}
}  // namespace

const ParamDescriptor kCorrectorParams[kNumCorrectorParams] = {
    {100.0f, 0.0f, 100.0f, "Ratio", "%", kInteger, nullptr},
    {440.0f, 415.0f, 466.0f, "Calibration", "Hz", kInteger, nullptr},
    {100.0f, 0.0f, 100.0f, "Smoothing", kEmpty, kInteger, nullptr},
    {0.0f, 0.0f, 1.0f, "Inhibit", kEmpty, kEnumerated, kOffOnNames},
    {0.0f, 0.0f, 1.0f, "Select scale", kEmpty, kEnumerated, kSlotNames},
    {3.0f, 0.0f, 15.0f, "Scale#1", kEmpty, kEnumerated, kScaleNames},
    {4.0f, 0.0f, 15.0f, "Scale#2", kEmpty, kEnumerated, kScaleNames},
    {0.0f, 0.0f, 11.0f, "Key", kEmpty, kEnumerated, kNoteNames},
    {1.0f, 1.0f, 16.0f, "Midi channel", kEmpty, kInteger, nullptr},
    // User scale #1 starts as C major, user scale #2 as C natural minor.
    noteRow("scale1/C", 1),
    noteRow("scale1/C#", 0),
    noteRow("scale1/D", 1),
    noteRow("scale1/D#", 0),
    noteRow("scale1/E", 1),
    noteRow("scale1/F", 1),
    noteRow("scale1/F#", 0),
    noteRow("scale1/G", 1),
    noteRow("scale1/G#", 0),
    noteRow("scale1/A", 1),
    noteRow("scale1/A#", 0),
    noteRow("scale1/B", 1),
    noteRow("scale2/C", 1),
    noteRow("scale2/C#", 0),
    noteRow("scale2/D", 1),
    noteRow("scale2/D#", 1),
    noteRow("scale2/E", 0),
    noteRow("scale2/F", 1),
    noteRow("scale2/F#", 0),
    noteRow("scale2/G", 1),
    noteRow("scale2/G#", 1),
    noteRow("scale2/A", 0),
    noteRow("scale2/A#", 1),
    noteRow("scale2/B", 0),
    {0.0f, 0.0f, 2.0f, "Inh. hotkey", kEmpty, kEnumerated, kInhibitHotkeyNames},
    {0.0f, 0.0f, 10.0f, "Scale toggle hotkey", kEmpty, kEnumerated, kScaleHotkeyNames},
};

// Flags: mono and replacing processing, asks for MIDI on resume, says it receives MIDI events
// (hosts decide from that answer whether the plug-in gets a MIDI input at all), may be used as
// a channel insert and as a send effect.
const PluginDescriptor kCorrectorDescriptor = {
    kNumCorrectorPrograms,
    kNumCorrectorParams,
    2,
    2,
    0x71376d32,  // 'q7m2'
    kFlagCanMono | kFlagCanReplacing | kFlagWantsEvents | kFlagReceivesEvents |
        kFlagChannelInsert | kFlagSend,
    "Cantorix",
    "Velmora Professional",
    "Cantorix Auto Pitch Corrector",
    // The VST 2 vendor version is the project's major version (1): hosts and stored sessions
    // rely on it, so it moves only with a major release. Other formats show the full version.
    CANTORIX_VERSION_MAJOR,
    1,  // effect
    kCorrectorParams,
};

int patternToMask(const char* pattern, int key) {
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (key < 0 || key > 11) key = ((key % 12) + 12) % 12;
    unsigned bits = 0;
    for (const char* p = pattern; p && *p; ++p) {
        const int ch = static_cast<unsigned char>(*p);
        const int c = std::tolower(ch);
        int semitone = 0;
        if (c >= 'a' && c <= 'g') semitone = kSemitone[c - 'a'] + (c != ch ? 1 : 0);
        bits |= 1u << semitone;
    }
    return static_cast<int>(((bits << key) & kFullMask) | (bits >> (12 - key)));
}

const char* scaleName(int slot, int index) {
    if (index < 0 || index >= kNumScales) return kEmpty;
    if (index == userScaleIndex()) return slot == 0 ? "USER #1" : "USER #2";
    return kScaleNames[index];
}

int userScaleIndex() { return 2; }
bool isMidiScale(int index) { return index == 0 || index == 1; }
bool isMidiCorrection(int index) { return index == 1; }
int scaleCount() { return kNumScales; }

ScaleChoice resolveScale(int scaleIndex, int key, int userMask) {
    if (scaleIndex < 0) scaleIndex = 0;
    if (scaleIndex >= kNumScales) scaleIndex = kNumScales - 1;
    if (isMidiScale(scaleIndex))
        return {isMidiCorrection(scaleIndex) ? ScaleChoice::kMidiCorrection
                                             : ScaleChoice::kMidiEffect,
                0};
    if (scaleIndex == userScaleIndex()) return {ScaleChoice::kNotes, userMask & kFullMask};
    return {ScaleChoice::kNotes, patternToMask(kScalePatterns[scaleIndex], key)};
}
