// Our VST 2 effect base classes: the AEffect record and its entries, the dispatcher that turns
// host opcodes into virtual operations, and the calls from the plug-in to the host.
//
// Sections:
//   1. Argument guards: bounded text copies, number conversions that cannot overflow
//   2. AEffEditor registration
//   3. AudioEffect: construction, the record's entries, the core dispatcher, host calls
//   4. AudioEffectX: the extension opcodes and host calls
//
// Everything a host passes is outside input: indices and program numbers are range-checked,
// buffers are written only up to the size the binary interface gives them, host texts are read
// only up to their bound, and a null pointer where a buffer is expected answers 0.
#include "audioeffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vst2 {

// ---- 1. Argument guards ---------------------------------------------------------------------

namespace {

// Copies a terminated text into a host buffer of `size` bytes, cut to fit and always terminated.
void copyOut(char* dest, const char* src, int size) {
    int n = 0;
    while (n < size - 1 && src[n] != 0) {
        dest[n] = src[n];
        ++n;
    }
    dest[n] = 0;
}

// Reads a host text of at most `bound` bytes (it may lack a terminator within them) into a
// scratch buffer of kScratchTextSize bytes, terminated.
void copyIn(char* scratch, const char* src, int bound) {
    int n = 0;
    while (n < bound && n < kScratchTextSize - 1 && src[n] != 0) {
        scratch[n] = src[n];
        ++n;
    }
    scratch[n] = 0;
}

// A pointer-sized host value as int32, saturated at the ends of the range.
int32_t saturate32(intptr_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A host value as one byte (virtual key, modifier bits): anything outside 0..255, NaN included,
// gives 0. The checks come before the conversion, which would otherwise be undefined.
unsigned char byteOf(intptr_t v) { return (v >= 0 && v <= 255) ? static_cast<unsigned char>(v) : 0; }
unsigned char byteOf(float v) {
    return (v >= 0.0f && v <= 255.0f) ? static_cast<unsigned char>(v) : 0;
}

// Runs a text operation on a zeroed scratch buffer and copies the result out, cut to `size`.
template <typename Op>
intptr_t textOut(void* ptr, int size, Op op) {
    if (ptr == nullptr) return 0;
    char scratch[kScratchTextSize] = {};
    const intptr_t result = op(scratch);
    scratch[kScratchTextSize - 1] = 0;
    copyOut(static_cast<char*>(ptr), scratch, size);
    return result;
}

}  // namespace

// ---- 2. AEffEditor ----------------------------------------------------------------------------

AEffEditor::AEffEditor(AudioEffect* owner) : effect(owner) {
    if (effect != nullptr) effect->setEditor(this);
}

AEffEditor::~AEffEditor() {
    if (effect != nullptr && effect->getEditor() == this) effect->setEditor(nullptr);
}

// ---- 3. AudioEffect ---------------------------------------------------------------------------

AudioEffect::AudioEffect(HostCallback host, int32_t programs, int32_t params)
    : audioMaster(host), numPrograms(programs > 0 ? programs : 0), numParams(params > 0 ? params : 0) {
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffect::dispatchEntry;
    cEffect.process = &AudioEffect::processEntry;
    cEffect.setParameter = &AudioEffect::setParameterEntry;
    cEffect.getParameter = &AudioEffect::getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.user = nullptr;
    cEffect.uniqueID = 0;
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::processReplacingEntry;
    cEffect.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect() {
    AEffEditor* owned = editor;
    editor = nullptr;  // so the editor's destructor finds nothing to unregister
    delete owned;
}

void AudioEffect::process(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs;
    (void)outputs;
    (void)sampleFrames;
}

void AudioEffect::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs;
    (void)outputs;
    (void)sampleFrames;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(kEffectFlagHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(int32_t flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (audioMaster == nullptr) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

int32_t AudioEffect::getMasterVersion() { return saturate32(callHost(kHostVersion)); }

void AudioEffect::setParameterAutomated(int32_t index, float value) {
    // A non-finite value names no setting: it is ignored, the current value stays.
    if (index < 0 || index >= numParams || !std::isfinite(value)) return;
    setParameter(index, value);
    callHost(kHostAutomate, index, 0, nullptr, value);
}

void AudioEffect::masterIdle() { callHost(kHostIdle); }

// The record's entries. A host that passes a record without our object gets nothing done.
namespace {
AudioEffect* objectOf(AEffect* e) {
    return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr;
}
}  // namespace

// Each entry catches whatever the operations throw (see the head of audioeffect.h).
intptr_t VST2_CALL AudioEffect::dispatchEntry(AEffect* e, int32_t opcode, int32_t index,
                                              intptr_t value, void* ptr, float opt) {
    AudioEffect* self = objectOf(e);
    if (self == nullptr) return 0;
    try {
        return self->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VST2_CALL AudioEffect::processEntry(AEffect* e, float** inputs, float** outputs,
                                         int32_t sampleFrames) {
    AudioEffect* self = objectOf(e);
    if (self == nullptr) return;
    try {
        self->process(inputs, outputs, sampleFrames);
    } catch (...) {
    }
}

void VST2_CALL AudioEffect::processReplacingEntry(AEffect* e, float** inputs, float** outputs,
                                                  int32_t sampleFrames) {
    AudioEffect* self = objectOf(e);
    if (self == nullptr) return;
    try {
        self->processReplacing(inputs, outputs, sampleFrames);
    } catch (...) {
        if (outputs == nullptr || sampleFrames <= 0) return;
        for (int32_t c = 0; c < e->numOutputs; ++c)
            if (outputs[c] != nullptr) std::fill(outputs[c], outputs[c] + sampleFrames, 0.0f);
    }
}

// Only indices of existing parameters reach setParameter, and never a non-finite value: a host
// that sends one (a damaged session, say) leaves the current value as it is, as every other
// format does.
void VST2_CALL AudioEffect::setParameterEntry(AEffect* e, int32_t index, float value) {
    AudioEffect* self = objectOf(e);
    if (self == nullptr || index < 0 || index >= self->numParams || !std::isfinite(value)) return;
    try {
        self->setParameter(index, value);
    } catch (...) {
    }
}

float VST2_CALL AudioEffect::getParameterEntry(AEffect* e, int32_t index) {
    AudioEffect* self = objectOf(e);
    if (self == nullptr || index < 0 || index >= self->numParams) return 0.0f;
    try {
        return self->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    const bool paramIndexOk = index >= 0 && index < numParams;
    switch (opcode) {
        case kEffOpen:
            open();
            return 0;
        case kEffClose:
            close();
            delete this;  // nothing of this object may be touched after this line
            return 1;
        case kEffSetProgram:
            if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
            return 0;
        case kEffGetProgram:
            return getProgram();
        case kEffSetProgramName: {
            if (ptr == nullptr) return 0;
            char scratch[kScratchTextSize];
            copyIn(scratch, static_cast<const char*>(ptr), kProgramNameSize);
            setProgramName(scratch);
            return 1;
        }
        case kEffGetProgramName:
            return textOut(ptr, kProgramNameSize, [&](char* t) {
                getProgramName(t);
                return intptr_t{1};
            });
        case kEffGetParamLabel:
        case kEffGetParamDisplay:
        case kEffGetParamName:
            return textOut(ptr, kParamTextSize, [&](char* t) {
                if (!paramIndexOk) return intptr_t{0};
                if (opcode == kEffGetParamLabel)
                    getParameterLabel(index, t);
                else if (opcode == kEffGetParamDisplay)
                    getParameterDisplay(index, t);
                else
                    getParameterName(index, t);
                return intptr_t{1};
            });
        case kEffSetSampleRate:
            // A rate that is not a positive finite number would poison every time constant.
            if (std::isfinite(opt) && opt > 0.0f) setSampleRate(opt);
            return 0;
        case kEffSetBlockSize:
            if (value > 0 && value <= std::numeric_limits<int32_t>::max())
                setBlockSize(static_cast<int32_t>(value));
            return 0;
        case kEffMainsChanged:
            if (value == 0)
                suspend();
            else
                resume();
            return 0;
        case kEffEditGetRect: {
            if (ptr == nullptr) return 0;
            ERect** rect = static_cast<ERect**>(ptr);
            *rect = nullptr;
            return (editor != nullptr && editor->getRect(rect) && *rect != nullptr) ? 1 : 0;
        }
        case kEffEditOpen:
            if (editor == nullptr) return 0;
            try {
                return editor->open(ptr) ? 1 : 0;
            } catch (...) {  // out of memory: what was built goes, the plug-in stays
                editor->close();
                return 0;
            }
        case kEffEditClose:
            if (editor == nullptr) return 0;
            editor->close();
            return 1;
        case kEffEditIdle:
            if (editor == nullptr) return 0;
            editor->idle();
            return 1;
        case kEffGetChunk:
            if (ptr == nullptr) return 0;
            return getChunk(static_cast<void**>(ptr), index != 0);
        case kEffEditKeyDown:
        case kEffEditKeyUp: {
            if (editor == nullptr) return 0;
            VstKeyCode key{};
            key.character = index;
            key.virt = byteOf(value);
            key.modifier = byteOf(opt);
            const int32_t used = opcode == kEffEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            return used != -1 ? 1 : 0;
        }
        case kEffSetEditKnobMode:
            if (editor == nullptr) return 0;
            editor->setKnobMode(saturate32(value));
            return 1;
        default:
            return 0;
    }
}

// ---- 4. AudioEffectX --------------------------------------------------------------------------

AudioEffectX::AudioEffectX(HostCallback host, int32_t programs, int32_t params)
    : AudioEffect(host, programs, params) {}

bool AudioEffectX::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
    (void)category;
    (void)index;
    if (text != nullptr) text[0] = 0;
    return false;
}

bool AudioEffectX::getInputProperties(int32_t index, VstPinProperties* properties) {
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::getOutputProperties(int32_t index, VstPinProperties* properties) {
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::wantEvents(int32_t filter) { return callHost(kHostWantMidi, 0, filter) != 0; }
bool AudioEffectX::beginEdit(int32_t index) { return callHost(kHostBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(int32_t index) { return callHost(kHostEndEdit, index) != 0; }
bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    return callHost(kHostProcessEvents, 0, 0, events) != 0;
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case kEffProcessEvents:
            return processEvents(static_cast<VstEvents*>(ptr));
        case kEffCanBeAutomated:
            return (index >= 0 && index < numParams && canParameterBeAutomated(index)) ? 1 : 0;
        case kEffGetProgramNameIndexed:
            return textOut(ptr, kProgramNameSize, [&](char* t) {
                return intptr_t{getProgramNameIndexed(saturate32(value), index, t) ? 1 : 0};
            });
        case kEffCopyProgram:
            return copyProgram(index) ? 1 : 0;
        case kEffGetInputProperties:
            if (ptr == nullptr) return 0;
            return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case kEffGetOutputProperties:
            if (ptr == nullptr) return 0;
            return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case kEffGetPlugCategory:
            return getPlugCategory();
        case kEffGetEffectName:
            return textOut(ptr, kEffectNameSize,
                           [&](char* t) { return intptr_t{getEffectName(t) ? 1 : 0}; });
        case kEffGetVendorString:
            return textOut(ptr, kVendorTextSize,
                           [&](char* t) { return intptr_t{getVendorString(t) ? 1 : 0}; });
        case kEffGetProductString:
            return textOut(ptr, kVendorTextSize,
                           [&](char* t) { return intptr_t{getProductString(t) ? 1 : 0}; });
        case kEffGetVendorVersion:
            return getVendorVersion();
        case kEffCanDo: {
            if (ptr == nullptr) return 0;
            char scratch[kScratchTextSize];
            copyIn(scratch, static_cast<const char*>(ptr), kCanDoTextSize);
            return canDo(scratch);
        }
        case kEffGetVstVersion:
            return getVstVersion();
        default:
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

}  // namespace vst2
