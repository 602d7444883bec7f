// The validator's faulty VST 2 effect, for the validator's own tests, written directly against
// the binary interface: a gain ("Gain") and a one-pole low-pass ("Tone") per channel, a "Mode"
// switch, two programs, correct except for the one fault named by the environment variable
// CANTORIX_FAULT when its entry is called (none when unset); the tests load it once per fault
// and check that exactly the test meant to catch it fails. "Test Faulty", 'Faul'.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/vst2/vst2_abi.h"
#include "tests/common/fixture_record.h"

namespace {

using namespace vst2;
using fixtures::copyOut;
using fixtures::setUpRecord;

namespace faulty {

enum class Fault {
    None,
    NanOutput,           // a block of 31 frames comes out as NaN
    DenormalTail,        // the filter's state is never flushed: denormal numbers in a long silence
    NameOverflow,        // parameter names written past the host's buffer
    Quantized,           // values read back rounded to hundredths
    LostProgram,         // every program shares one set of values
    AccumulateReplaces,  // the accumulating call overwrites the outputs
    SharedState,         // the filter's state is shared by all instances
    NanParameter,        // a NaN value is stored as it is
    CrashOnTinyBlock,    // a block of one frame dereferences null
    LostThreadChange,    // a change made on another thread than the creating one never reaches
                         // the processing (it is stored and read back all the same)
};

Fault faultFromEnvironment() {
    const char* f = std::getenv("CANTORIX_FAULT");
    if (f == nullptr) return Fault::None;
    static const struct {
        const char* name;
        Fault fault;
    } kNames[] = {
        {"nan-output", Fault::NanOutput}, {"denormal-tail", Fault::DenormalTail}, {"name-overflow", Fault::NameOverflow}, {"quantized", Fault::Quantized}, {"lost-program", Fault::LostProgram}, {"accumulate-replaces", Fault::AccumulateReplaces}, {"shared-state", Fault::SharedState}, {"nan-parameter", Fault::NanParameter}, {"crash-on-tiny-block", Fault::CrashOnTinyBlock}, {"lost-thread-change", Fault::LostThreadChange}};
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

AEffect* create(HostCallback host) {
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

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    return faulty::create(host);
}
