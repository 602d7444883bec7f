// The probe: Cantorix's plug-in binary built from the same sources, with the engine replaced at
// link time by a recording VoiceCorrector (probe_engine.cpp). Tests drive the probe through its
// AEffect exactly as a host does; the engine's side of the plug-in is observed through this
// narrow C interface, fetched with dlsym("cantorixProbeApi").
#pragma once

#include <cstdint>

#include "platform/vst2/vst2_abi.h"

// The probe's own identity: a test plug-in never carries Cantorix's ID or name.
constexpr int32_t kProbeUniqueID = 0x43785450;  // 'CxTP'
constexpr const char* kProbeName = "Test Probe";

enum ProbeCallKind : int32_t {
    kProbeInit = 0,        // value = sample rate
    kProbeSampleRate = 1,  // value = sample rate
    kProbeReset = 2,
    kProbeProcess = 3,  // count = frames
    kProbeSet = 4,      // name, value, value2
};

struct ProbeCall {
    int32_t kind;
    char name[24];
    float value;
    float value2;
    int32_t count;
};

// What the editor would take from its mailbox at one idle; `has...` says whether the item had
// been posted since the last take.
struct ProbeEditorView {
    uint64_t changedParameters;
    int32_t redraw;
    int32_t hasPitchClass, hasCents, hasMidiNote;
    float pitchClass, cents;
    int32_t midiNote;
};

struct ProbeApi {
    int32_t (*callCount)();
    const ProbeCall* (*call)(int32_t i);
    void (*clear)();
    void (*setLogging)(int32_t on);  // off: only the last value of each name is kept
    // 1 and the value when the engine has ever received `name`.
    int32_t (*lastValue)(const char* name, float* value);
    void (*setPitch)(float notes);  // what the engine reports as tracked pitch
    // Gives the plug-in a do-nothing editor (the mailbox is fed only while there is one).
    void (*attachEditor)(vst2::AEffect* effect);
    // GUI thread: takes everything the mailbox holds, as the editor's idle does.
    ProbeEditorView (*takeEditorView)(vst2::AEffect* effect);
    // From now on, engine calls are expected on the calling thread only; foreignCalls counts
    // the calls that came from any other thread.
    void (*bindEngineToThisThread)();
    int32_t (*foreignCalls)();
};

extern "C" const ProbeApi* cantorixProbeApi();
