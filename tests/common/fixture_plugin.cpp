// A small VST 2 effect for the host's tests, written directly against the binary interface.
// One source, built in several kinds (FIXTURE_KIND); each kind is its own binary:
//   0 good: 2 in / 2 out, gain by "Gain", parameters of every display kind, 3 programs; records
//     the host's calls and events for the host's tests (fixtureLog) and marks each event in its
//     output
//   1 no entry point: exports neither VSTPluginMain nor main
//   2 wrong magic in the returned record
//   3 refuses to start: its entry returns null
//   4 impossible counts: a good instance whose record claims 65 inputs (a host must close it)
// Every kind is "Test Fixture", 'Fixt'. The validator's faulty effect is faulty_plugin.cpp.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vst2/vst2_abi.h"
#include "tests/common/fixture_log.h"
#include "tests/common/fixture_record.h"

#ifndef FIXTURE_KIND
#define FIXTURE_KIND 0
#endif

namespace {

using namespace vst2;
using fixtures::copyOut;
using fixtures::setUpRecord;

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
    v = v < 0 ? 0 : v > 1 ? 1
                          : v;
    float x = p.min + v * (p.max - p.min);
    if (p.kind != 0) x = std::floor(x + 0.5f);
    return x < p.min ? p.min : x > p.max ? p.max
                                         : x;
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

}  // namespace

extern "C" __attribute__((visibility("default"))) FixtureLog* fixtureLog() { return &hostfixture::gLog; }

#if FIXTURE_KIND == 3
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback) {
    return nullptr;
}
#elif FIXTURE_KIND != 1
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    return hostfixture::create(host);
}
#endif
