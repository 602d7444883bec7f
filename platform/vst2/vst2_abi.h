// The VST 2 binary interface between a host and a plug-in: records, opcodes and flags.
//
// Sections:
//   1. Calling convention and callback types
//   2. The AEffect record and its flags
//   3. Plug-in opcodes (host -> dispatcher) and host opcodes (plug-in -> callback)
//   4. Event, pin, rectangle and key records
//   5. Layout checks for 32-bit and 64-bit builds
//
// Every number, order and size here is fixed by the binary interface; the names are ours.
// Pointer-sized fields are intptr_t, never long (64-bit on Linux x86_64, 32-bit on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst2 {

// ---- 1. Calling convention and callback types ------------------------------------------------

#if defined(_WIN32) && !defined(_WIN64)
#define VST2_CALL __cdecl
#else
#define VST2_CALL
#endif

struct AEffect;

using HostCallback = intptr_t(VST2_CALL*)(AEffect* effect, int32_t opcode, int32_t index,
                                          intptr_t value, void* ptr, float opt);
using DispatcherProc = intptr_t(VST2_CALL*)(AEffect* effect, int32_t opcode, int32_t index,
                                            intptr_t value, void* ptr, float opt);
using ProcessProc = void(VST2_CALL*)(AEffect* effect, float** inputs, float** outputs,
                                     int32_t sampleFrames);
using ProcessDoubleProc = void(VST2_CALL*)(AEffect* effect, double** inputs, double** outputs,
                                           int32_t sampleFrames);
using SetParameterProc = void(VST2_CALL*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float(VST2_CALL*)(AEffect* effect, int32_t index);
using EntryProc = AEffect*(VST2_CALL*)(HostCallback host);

// ---- 2. The AEffect record ---------------------------------------------------------------------

constexpr int32_t kEffectMagic = 0x56737450;  // 'VstP'

struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;  // accumulating
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;  // the plug-in's own pointer
    void* user;    // the host's
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;  // unused here, null
    char future[56];
};

enum EffectFlags : int32_t {
    kEffectFlagHasEditor = 1 << 0,
    kEffectFlagCanMono = 1 << 3,
    kEffectFlagCanReplacing = 1 << 4,
    kEffectFlagProgramChunks = 1 << 5,
    kEffectFlagIsSynth = 1 << 8,
    kEffectFlagNoSoundInStop = 1 << 9,
};

// ---- 3. Opcodes ----------------------------------------------------------------------------------

enum EffectOpcode : int32_t {
    kEffOpen = 0,
    kEffClose = 1,
    kEffSetProgram = 2,
    kEffGetProgram = 3,
    kEffSetProgramName = 4,
    kEffGetProgramName = 5,
    kEffGetParamLabel = 6,
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffSetSampleRate = 10,
    kEffSetBlockSize = 11,
    kEffMainsChanged = 12,
    kEffEditGetRect = 13,
    kEffEditOpen = 14,
    kEffEditClose = 15,
    kEffEditIdle = 19,
    kEffGetChunk = 23,
    kEffSetChunk = 24,  // ptr = the data, value = its size
    kEffProcessEvents = 25,
    kEffCanBeAutomated = 26,
    kEffGetProgramNameIndexed = 29,
    kEffCopyProgram = 30,
    kEffGetInputProperties = 33,
    kEffGetOutputProperties = 34,
    kEffGetPlugCategory = 35,
    kEffGetEffectName = 45,
    kEffGetVendorString = 47,
    kEffGetProductString = 48,
    kEffGetVendorVersion = 49,
    kEffCanDo = 51,
    kEffGetVstVersion = 58,
    kEffEditKeyDown = 59,
    kEffEditKeyUp = 60,
    kEffSetEditKnobMode = 61,
};

enum HostOpcode : int32_t {
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostIdle = 3,
    kHostWantMidi = 6,
    kHostProcessEvents = 8,   // ptr = VstEvents*: the effect's output events of this block
    kHostGetSampleRate = 16,  // what hosts answer; our plug-ins never ask
    kHostGetBlockSize = 17,
    kHostGetVendorString = 32,   // ptr = buffer (64)
    kHostGetProductString = 33,  // ptr = buffer (64)
    kHostGetVendorVersion = 34,
    kHostBeginEdit = 43,
    kHostEndEdit = 44,
};

// Sizes of host text buffers, terminator included.
constexpr int kProgramNameSize = 24;  // set / get program name, program name by index
constexpr int kParamTextSize = 32;    // parameter label, display, name (hosts give at least 32)
constexpr int kEffectNameSize = 32;   // effect name
constexpr int kVendorTextSize = 64;   // vendor and product string
constexpr int kCanDoTextSize = 64;    // bound for reading a can-do text from the host

constexpr int32_t kPlugCategoryEffect = 1;
constexpr int32_t kVstVersion = 2200;

// ---- 4. Records ----------------------------------------------------------------------------------

enum EventType : int32_t {
    kEventTypeMidi = 1,
    kEventTypeSysEx = 6,
};

struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    unsigned char midiData[4];  // status, data 1, data 2, 0
    signed char detune;         // cents
    unsigned char noteOffVelocity;
    unsigned char reserved1;
    unsigned char reserved2;
};

// A host's event list: numEvents pointers follow the header. The array is declared with two
// entries only for its layout; read entries with eventAt(), never by indexing `events`.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
};

inline VstEvent* eventAt(const VstEvents* list, int32_t i) {
    const auto* base = reinterpret_cast<const unsigned char*>(list) + offsetof(VstEvents, events);
    return reinterpret_cast<VstEvent* const*>(base)[i];
}

enum PinFlags : int32_t {
    kPinIsActive = 1 << 0,
    kPinIsStereo = 1 << 1,
    kPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct VstKeyCode {
    int32_t character;
    unsigned char virt;      // VirtualKey below, 0 for none
    unsigned char modifier;  // KeyModifier bits
};

enum VirtualKey : unsigned char {
    kVKeyBack = 1,
    kVKeyTab = 2,
    kVKeyReturn = 4,
    kVKeyEscape = 6,
    kVKeySpace = 7,
    kVKeyEnd = 9,
    kVKeyHome = 10,
    kVKeyLeft = 11,
    kVKeyUp = 12,
    kVKeyRight = 13,
    kVKeyDown = 14,
    kVKeyEnter = 19,
    kVKeyDelete = 22,
    kVKeyNumpad0 = 24,  // numpad 0..9 = 24..33
    kVKeyNumpad1 = 25,
    kVKeyNumpad2 = 26,
    kVKeyNumpad3 = 27,
    kVKeyNumpad4 = 28,
    kVKeyDecimal = 38,
    kVKeyShift = 54,
    kVKeyControl = 55,
    kVKeyAlt = 56,
};

enum KeyModifier : unsigned char {
    kModifierShift = 1,
    kModifierAlternate = 2,
    kModifierCommand = 4,
    kModifierControl = 8,
};

// ---- 5. Layout checks ----------------------------------------------------------------------------

#define VST2_CHECK_OFFSET(type, field, off32, off64) \
    static_assert(offsetof(type, field) == (sizeof(void*) == 8 ? (off64) : (off32)), \
                  #type "::" #field " offset")

VST2_CHECK_OFFSET(AEffect, magic, 0, 0);
VST2_CHECK_OFFSET(AEffect, dispatcher, 4, 8);
VST2_CHECK_OFFSET(AEffect, process, 8, 16);
VST2_CHECK_OFFSET(AEffect, setParameter, 12, 24);
VST2_CHECK_OFFSET(AEffect, getParameter, 16, 32);
VST2_CHECK_OFFSET(AEffect, numPrograms, 20, 40);
VST2_CHECK_OFFSET(AEffect, numParams, 24, 44);
VST2_CHECK_OFFSET(AEffect, numInputs, 28, 48);
VST2_CHECK_OFFSET(AEffect, numOutputs, 32, 52);
VST2_CHECK_OFFSET(AEffect, flags, 36, 56);
VST2_CHECK_OFFSET(AEffect, reserved1, 40, 64);
VST2_CHECK_OFFSET(AEffect, reserved2, 44, 72);
VST2_CHECK_OFFSET(AEffect, initialDelay, 48, 80);
VST2_CHECK_OFFSET(AEffect, realQualities, 52, 84);
VST2_CHECK_OFFSET(AEffect, offQualities, 56, 88);
VST2_CHECK_OFFSET(AEffect, ioRatio, 60, 92);
VST2_CHECK_OFFSET(AEffect, object, 64, 96);
VST2_CHECK_OFFSET(AEffect, user, 68, 104);
VST2_CHECK_OFFSET(AEffect, uniqueID, 72, 112);
VST2_CHECK_OFFSET(AEffect, version, 76, 116);
VST2_CHECK_OFFSET(AEffect, processReplacing, 80, 120);
VST2_CHECK_OFFSET(AEffect, processDoubleReplacing, 84, 128);
VST2_CHECK_OFFSET(AEffect, future, 88, 136);
static_assert(sizeof(AEffect) == (sizeof(void*) == 8 ? 192 : 144), "AEffect size");

static_assert(sizeof(VstEvent) == 32, "VstEvent size");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");
VST2_CHECK_OFFSET(VstEvent, data, 16, 16);
VST2_CHECK_OFFSET(VstMidiEvent, deltaFrames, 8, 8);
VST2_CHECK_OFFSET(VstMidiEvent, noteLength, 16, 16);
VST2_CHECK_OFFSET(VstMidiEvent, noteOffset, 20, 20);
VST2_CHECK_OFFSET(VstMidiEvent, midiData, 24, 24);
VST2_CHECK_OFFSET(VstMidiEvent, detune, 28, 28);
VST2_CHECK_OFFSET(VstMidiEvent, noteOffVelocity, 29, 29);
VST2_CHECK_OFFSET(VstEvents, numEvents, 0, 0);
VST2_CHECK_OFFSET(VstEvents, reserved, 4, 8);
VST2_CHECK_OFFSET(VstEvents, events, 8, 16);
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties size");
VST2_CHECK_OFFSET(VstPinProperties, flags, 64, 64);
VST2_CHECK_OFFSET(VstPinProperties, arrangementType, 68, 68);
VST2_CHECK_OFFSET(VstPinProperties, shortLabel, 72, 72);
static_assert(sizeof(ERect) == 8, "ERect size");
VST2_CHECK_OFFSET(ERect, left, 2, 2);
VST2_CHECK_OFFSET(ERect, bottom, 4, 4);
VST2_CHECK_OFFSET(ERect, right, 6, 6);
static_assert(sizeof(VstKeyCode) == 8, "VstKeyCode size");
VST2_CHECK_OFFSET(VstKeyCode, virt, 4, 4);
VST2_CHECK_OFFSET(VstKeyCode, modifier, 5, 5);

#undef VST2_CHECK_OFFSET

}  // namespace vst2
