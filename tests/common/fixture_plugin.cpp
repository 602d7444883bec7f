// A small VST 2 effect for the tests, written directly against the binary interface. One
// source, built in several kinds (FIXTURE_KIND); each kind is its own binary:
//   0 good: 2 in / 2 out, gain by "Gain", parameters of every display kind, 3 programs; records
//     the host's calls and events for the host's tests (fixtureLog) and marks each event in its
//     output
//   1 no entry point: exports neither VSTPluginMain nor main
//   2 wrong magic in the returned record
//   3 refuses to start: its entry returns null
//   4 impossible counts: a good instance whose record claims 65 inputs (a host must close it)
//   5 faulty, for the validator's own tests: a gain ("Gain") and a one-pole low-pass ("Tone")
//     per channel, a "Mode" switch, two programs, correct except for the one fault named by the
//     environment variable CANTORIX_FAULT when its entry is called (none when unset); the tests
//     load it once per fault and check that exactly the test meant to catch it fails
// Kinds 0 to 4 are the host's fixture ("Test Fixture", 'Fixt'); kind 5 is "Test Faulty",
// 'Faul'. Both effects share the text copy and the record set-up below.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tests/common/fixture_log.h"

#ifndef FIXTURE_KIND
#define FIXTURE_KIND 0
#endif

namespace {

using namespace vst2;

// Copies at most size - 1 characters of text (stopping at its end) and terminates.
void copyOut(void* ptr, const char* text, size_t size) {
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(ptr, text, n);
    static_cast<char*>(ptr)[n] = '\0';
}

struct Entries {
    DispatcherProc dispatcher;
    ProcessProc process;  // the accumulating call; null where the effect has none
    ProcessProc processReplacing;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
};

// Fills the record an entry returns: a replacing effect with `params` parameters, `programs`
// programs, `inputs` inputs and two outputs.
void setUpRecord(AEffect& e, void* object, const Entries& entries, int32_t params, int32_t programs,
                 int32_t inputs, int32_t uniqueID) {
    std::memset(&e, 0, sizeof e);
    e.magic = kEffectMagic;
    e.dispatcher = entries.dispatcher;
    e.process = entries.process;
    e.processReplacing = entries.processReplacing;
    e.setParameter = entries.setParameter;
    e.getParameter = entries.getParameter;
    e.numPrograms = programs;
    e.numParams = params;
    e.numInputs = inputs;
    e.numOutputs = 2;
    e.flags = kEffectFlagCanReplacing;
    e.object = object;
    e.uniqueID = uniqueID;
    e.version = 1;
}

// ---- the host's fixture (kinds 0 to 4) ----
namespace hostfixture {

const char* const kOffOn[] = {"off", "on"};
const char* const kSlots[] = {"#1", "#2"};
const char* const kScales[] = {"MIDI EFFECT", "CHROMATIC", "MAJOR", "HARMONIC MINOR"};
const char* const kNotes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Param {
    const char* name;
    const char* label;
    int kind;  // 0 continuous, 1 integer, 2 choices
    float min, max, def;
    const char* const* choices;
};

const Param kParams[] = {
    {"Gain", "%", 1, 0, 100, 100, nullptr},
    {"Mute", "", 2, 0, 1, 0, kOffOn},
    {"Scale#1", "", 2, 0, 3, 1, kScales},
    {"Key", "", 2, 0, 11, 0, kNotes},
    {"Drive", "dB", 0, -12, 12, 0, nullptr},
    {"Midi channel", "", 1, 1, 16, 1, nullptr},
    {"Select scale", "", 2, 0, 1, 0, kSlots},
};
constexpr int kNumParams = sizeof(kParams) / sizeof(kParams[0]);
constexpr int kNumPrograms = 3;

struct Fixture {
    AEffect effect;
    HostCallback host;
    float values[kNumPrograms][kNumParams];
    char programNames[kNumPrograms][24];
    int program = 0;
    int pendingDelta[256];  // events of the coming block, marked in its output
    int pendingNote[256];
    int pending = 0;
};

FixtureLog gLog;  // what the host's calls left, read through fixtureLog()


float plain(int i, float v) {
    const Param& p = kParams[i];
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    float x = p.min + v * (p.max - p.min);
    if (p.kind != 0) x = std::floor(x + 0.5f);
    return x < p.min ? p.min : x > p.max ? p.max : x;
}

Fixture* self(AEffect* e) { return static_cast<Fixture*>(e->object); }

intptr_t VST2_CALL dispatcher(AEffect* e, int32_t op, int32_t index, intptr_t value, void* ptr,
                              float opt) {
    Fixture* f = self(e);
    if (gLog.calls < kFixtureMaxCalls) gLog.opcodes[gLog.calls++] = op;
    switch (op) {
        case kEffClose:
            delete f;
            return 1;
        case kEffSetProgram:
            if (value >= 0 && value < kNumPrograms) f->program = static_cast<int>(value);
            return 0;
        case kEffGetProgram:
            return f->program;
        case kEffGetProgramName:
            copyOut(ptr, f->programNames[f->program], kProgramNameSize);
            return 0;
        case kEffGetProgramNameIndexed:
            if (index < 0 || index >= kNumPrograms) return 0;
            copyOut(ptr, f->programNames[index], kProgramNameSize);
            return 1;
        case kEffGetParamName:
            copyOut(ptr, kParams[index].name, kParamTextSize);
            return 0;
        case kEffGetParamLabel:
            copyOut(ptr, kParams[index].label, kParamTextSize);
            return 0;
        case kEffGetParamDisplay: {
            const float p = plain(index, f->values[f->program][index]);
            char text[64];
            if (kParams[index].kind == 0) std::snprintf(text, sizeof text, "%f", p);
            else if (kParams[index].kind == 1) std::snprintf(text, sizeof text, "%d", static_cast<int>(p));
            else std::snprintf(text, sizeof text, "%s", kParams[index].choices[static_cast<int>(p)]);
            copyOut(ptr, text, kParamTextSize);
            return 0;
        }
        case kEffSetSampleRate:
            gLog.sampleRate = opt;
            return 0;
        case kEffSetBlockSize:
            gLog.blockSize = static_cast<int>(value);
            return 0;
        case kEffMainsChanged:
            if (value != 0) f->host(e, kHostWantMidi, 0, 1, nullptr, 0);
            return 0;
        case kEffProcessEvents: {
            auto* list = static_cast<VstEvents*>(ptr);
            for (int32_t i = 0; i < list->numEvents && gLog.events < kFixtureMaxEvents; ++i) {
                auto* m = reinterpret_cast<VstMidiEvent*>(eventAt(list, i));
                if (f->pending < 256) {
                    f->pendingDelta[f->pending] = m->deltaFrames;
                    f->pendingNote[f->pending++] = m->midiData[1];
                }
                FixtureEvent& rec = gLog.event[gLog.events++];
                rec.block = gLog.blocks;
                rec.delta = m->deltaFrames;
                rec.status = m->midiData[0];
                rec.data1 = m->midiData[1];
                rec.data2 = m->midiData[2];
            }
            return 1;
        }
        case kEffGetEffectName:
            copyOut(ptr, "Test Fixture", kEffectNameSize);
            return 1;
        case kEffGetVendorString:
            copyOut(ptr, "Test Vendor", kVendorTextSize);
            return 1;
        case kEffGetProductString:
            // Deliberately longer than the official size and unterminated within it.
            std::memset(ptr, 'x', 100);
            static_cast<char*>(ptr)[100] = '\0';
            return 1;
        case kEffGetVendorVersion:
            return 7;
        case kEffCanDo:
            return std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : -1;
        case kEffGetPlugCategory:
            return kPlugCategoryEffect;
        case kEffGetVstVersion:
            return kVstVersion;
        default:
            return 0;
    }
}

void VST2_CALL processReplacing(AEffect* e, float** in, float** out, int32_t frames) {
    Fixture* f = self(e);
    const float* v = f->values[f->program];
    const float gain = plain(1, v[1]) != 0 ? 0.0f : plain(0, v[0]) / 100.0f;
    for (int c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < frames; ++i) out[c][i] = in[c][i] * gain;
    }
    // Each event of the block shows as 10 + its first data byte on the second output, at its
    // frame, so that a test reading the rendered file sees where it arrived.
    for (int i = 0; i < f->pending; ++i) {
        if (f->pendingDelta[i] >= 0 && f->pendingDelta[i] < frames) out[1][f->pendingDelta[i]] = 10.0f + f->pendingNote[i];
    }
    f->pending = 0;
    ++gLog.blocks;
    gLog.frames += frames;
    if (frames > gLog.largestBlock) gLog.largestBlock = frames;
}

void VST2_CALL setParameter(AEffect* e, int32_t index, float value) {
    if (index >= 0 && index < kNumParams) self(e)->values[self(e)->program][index] = value;
}

float VST2_CALL getParameter(AEffect* e, int32_t index) {
    if (index < 0 || index >= kNumParams) return 0;
    return self(e)->values[self(e)->program][index];
}

[[maybe_unused]] AEffect* create(HostCallback host) {
    if (host(nullptr, kHostVersion, 0, 0, nullptr, 0) == 0) return nullptr;
    // A host cannot close a record with the wrong magic, so that kind keeps a static one.
    static Fixture unclosable;
    Fixture* f = FIXTURE_KIND == 2 ? &unclosable : new Fixture();
    f->host = host;
    for (int p = 0; p < kNumPrograms; ++p) {
        std::snprintf(f->programNames[p], sizeof f->programNames[p], "Program %d", p + 1);
        for (int i = 0; i < kNumParams; ++i) {
            const Param& q = kParams[i];
            f->values[p][i] = (q.def - q.min) / (q.max - q.min);
        }
    }
    setUpRecord(f->effect, f, {dispatcher, nullptr, processReplacing, setParameter, getParameter},
                kNumParams, kNumPrograms, FIXTURE_KIND == 4 ? 65 : 2, 0x46697874);  // 'Fixt'
    if (FIXTURE_KIND == 2) f->effect.magic = 0x12345678;
    return &f->effect;
}

}  // namespace hostfixture

// ---- the validator's faulty effect (kind 5) ----
namespace faulty {

enum class Fault {
    None,
    NanOutput,        // a block of 31 frames comes out as NaN
    DenormalTail,     // the filter's state is never flushed: denormal numbers in a long silence
    NameOverflow,     // parameter names written past the host's buffer
    Quantized,        // values read back rounded to hundredths
    LostProgram,      // every program shares one set of values
    AccumulateReplaces,  // the accumulating call overwrites the outputs
    SharedState,      // the filter's state is shared by all instances
    NanParameter,     // a NaN value is stored as it is
    CrashOnTinyBlock, // a block of one frame dereferences null
    LostThreadChange, // a change made on another thread than the creating one never reaches
                      // the processing (it is stored and read back all the same)
};

Fault faultFromEnvironment() {
    const char* f = std::getenv("CANTORIX_FAULT");
    if (f == nullptr) return Fault::None;
    static const struct { const char* name; Fault fault; } kNames[] = {
        {"nan-output", Fault::NanOutput}, {"denormal-tail", Fault::DenormalTail},
        {"name-overflow", Fault::NameOverflow}, {"quantized", Fault::Quantized},
        {"lost-program", Fault::LostProgram}, {"accumulate-replaces", Fault::AccumulateReplaces},
        {"shared-state", Fault::SharedState}, {"nan-parameter", Fault::NanParameter},
        {"crash-on-tiny-block", Fault::CrashOnTinyBlock},
        {"lost-thread-change", Fault::LostThreadChange}};
    for (const auto& n : kNames) {
        if (std::strcmp(f, n.name) == 0) return n.fault;
    }
    return Fault::None;
}

constexpr int kParams = 3;
constexpr int kPrograms = 2;
const char* const kNames[kParams] = {"Gain", "Tone", "Mode"};

float gSharedState[2];

struct Plugin {
    AEffect effect;
    HostCallback host;
    Fault fault;
    float values[kPrograms][kParams];
    char names[kPrograms][24];
    int program = 0;
    float state[2] = {0, 0};
    float applied[kPrograms][kParams];  // what the processing uses
    std::thread::id creator = std::this_thread::get_id();

    float* current() { return values[fault == Fault::LostProgram ? 0 : program]; }
};

Plugin* self(AEffect* e) { return static_cast<Plugin*>(e->object); }

void run(AEffect* e, float** in, float** out, int32_t frames, bool replacing) {
    Plugin* p = self(e);
    if (p->fault == Fault::CrashOnTinyBlock && frames == 1) {
        volatile float* nowhere = nullptr;
        *nowhere = 1.0f;
    }
    const float* v = p->applied[p->fault == Fault::LostProgram ? 0 : p->program];
    const float gain = v[0] * 2.0f;
    const float a = 0.05f + 0.9f * v[1];
    float* state = p->fault == Fault::SharedState ? gSharedState : p->state;
    for (int c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < frames; ++i) {
            state[c] += a * (in[c][i] - state[c]);
            if (p->fault != Fault::DenormalTail && std::fabs(state[c]) < 1e-20f) state[c] = 0.0f;
            float y = state[c] * gain;
            if (p->fault == Fault::DenormalTail && std::fabs(y) < 1e-30f) y = state[c];
            if (p->fault == Fault::NanOutput && frames == 31) y = NAN;
            const bool add = !replacing && p->fault != Fault::AccumulateReplaces;
            out[c][i] = add ? out[c][i] + y : y;
        }
    }
}

void VST2_CALL processReplacing(AEffect* e, float** in, float** out, int32_t frames) { run(e, in, out, frames, true); }
void VST2_CALL processAccumulating(AEffect* e, float** in, float** out, int32_t frames) { run(e, in, out, frames, false); }

void VST2_CALL setParameter(AEffect* e, int32_t index, float value) {
    Plugin* p = self(e);
    if (index < 0 || index >= kParams) return;
    if (p->fault != Fault::NanParameter && !(value >= 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    p->current()[index] = value;
    if (p->fault != Fault::LostThreadChange || std::this_thread::get_id() == p->creator) {
        p->applied[p->fault == Fault::LostProgram ? 0 : p->program][index] = value;
    }
}

float VST2_CALL getParameter(AEffect* e, int32_t index) {
    Plugin* p = self(e);
    if (index < 0 || index >= kParams) return 0.0f;
    const float v = p->current()[index];
    return p->fault == Fault::Quantized ? std::round(v * 100.0f) / 100.0f : v;
}

intptr_t VST2_CALL dispatcher(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    Plugin* p = self(e);
    switch (opcode) {
        case kEffClose: delete p; return 1;
        case kEffSetProgram:
            if (value >= 0 && value < kPrograms) p->program = static_cast<int>(value);
            return 0;
        case kEffGetProgram: return p->program;
        case kEffMainsChanged:
            if (value != 0) p->state[0] = p->state[1] = 0.0f;  // resume starts from silence
            return 0;
        case kEffSetProgramName: copyOut(p->names[p->program], static_cast<const char*>(ptr), 24); return 0;
        case kEffGetProgramName: copyOut(ptr, p->names[p->program], kProgramNameSize); return 0;
        case kEffGetProgramNameIndexed:
            if (index < 0 || index >= kPrograms) return 0;
            copyOut(ptr, p->names[index], kProgramNameSize);
            return 1;
        case kEffGetParamName:
            if (index < 0 || index >= kParams) return 0;
            if (p->fault == Fault::NameOverflow) {
                std::memset(ptr, 'x', 40);
                static_cast<char*>(ptr)[40] = '\0';
                return 0;
            }
            copyOut(ptr, kNames[index], kParamTextSize);
            return 0;
        case kEffGetParamLabel: copyOut(ptr, index == 0 ? "dB" : "", kParamTextSize); return 0;
        case kEffGetParamDisplay: {
            if (index < 0 || index >= kParams) return 0;
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(p->current()[index]));
            copyOut(ptr, text, kParamTextSize);
            return 0;
        }
        case kEffGetEffectName: copyOut(ptr, "Test Faulty", kEffectNameSize); return 1;
        case kEffGetVendorString: copyOut(ptr, "Cantorix tests", kVendorTextSize); return 1;
        case kEffGetProductString: copyOut(ptr, "Faulty fixture", kVendorTextSize); return 1;
        case kEffGetVendorVersion: return 1;
        case kEffGetVstVersion: return 2400;
        case kEffGetPlugCategory: return kPlugCategoryEffect;
        case kEffCanDo: return -1;
        case kEffCanBeAutomated: return 1;
        case kEffGetInputProperties:
        case kEffGetOutputProperties: {
            if (index < 0 || index >= 2) return 0;
            auto* props = static_cast<VstPinProperties*>(ptr);
            copyOut(props->label, opcode == kEffGetInputProperties ? "In" : "Out", sizeof props->label);
            props->flags = kPinIsActive | kPinIsStereo;
            return 1;
        }
        default: return 0;
    }
}

[[maybe_unused]] AEffect* create(HostCallback host) {
    if (host == nullptr || host(nullptr, kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* p = new (std::nothrow) Plugin();
    if (p == nullptr) return nullptr;
    p->host = host;
    p->fault = faultFromEnvironment();
    for (int k = 0; k < kPrograms; ++k) {
        p->values[k][0] = 0.5f;
        p->values[k][1] = 0.5f;
        p->values[k][2] = 0.0f;
        for (int i = 0; i < kParams; ++i) p->applied[k][i] = p->values[k][i];
        copyOut(p->names[k], "Init", 24);
    }
    setUpRecord(p->effect, p,
                {dispatcher, processAccumulating, processReplacing, setParameter, getParameter},
                kParams, kPrograms, 2, 0x4661756C);  // 'Faul'
    return &p->effect;
}

}  // namespace faulty

}  // namespace

extern "C" __attribute__((visibility("default"))) FixtureLog* fixtureLog() { return &hostfixture::gLog; }

#if FIXTURE_KIND == 3
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback) {
    return nullptr;
}
#elif FIXTURE_KIND == 5
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    return faulty::create(host);
}
#elif FIXTURE_KIND != 1
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    return hostfixture::create(host);
}
#endif
