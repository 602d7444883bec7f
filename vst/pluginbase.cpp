// The plug-in framework: parameter row operations, the program name buffer and PluginBase.
//
// Sections:
//   1. ParamDescriptor: value mapping and display text
//   2. ProgramName: a fixed-size name safe against concurrent readers
//   3. PluginBase: construction, parameters, programs, texts, identity, processing
#include "vst/pluginbase.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

static_assert(std::atomic<float>::is_always_lock_free, "parameter values must be lock-free");
static_assert(std::atomic<int32_t>::is_always_lock_free, "the program number must be lock-free");

// ---- 1. ParamDescriptor -----------------------------------------------------------------------

namespace {

// A normalised value clamped to 0..1; NaN and infinities count as 0.
double clampNormalized(float n) {
    if (!std::isfinite(n) || n < 0.0f) return 0.0;
    if (n > 1.0f) return 1.0;
    return n;
}

float clamp01(double r) {
    const float f = static_cast<float>(r);
    if (!(f >= 0.0f)) return 0.0f;  // NaN as well
    if (f > 1.0f) return 1.0f;
    return f;
}

// Truncation toward zero that cannot overflow: values beyond int32 saturate.
int32_t truncate32(float v) {
    if (!(v > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
    if (!(v < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Copies a text, cut to size bytes and terminated.
void copyText(char* dest, const char* src, size_t size) {
    if (dest == nullptr || size == 0) return;
    size_t n = 0;
    if (src != nullptr)
        while (n + 1 < size && src[n] != 0) {
            dest[n] = src[n];
            ++n;
        }
    dest[n] = 0;
}

}  // namespace

float ParamDescriptor::toPlain(float value) const {
    const double n = clampNormalized(value);
    if (kind == kGainDb) {
        double gain;
        if (n < 0.1)
            gain = std::pow(10.0, minValue / 20.0) * (n / 0.1);
        else
            gain = std::pow(10.0, (minValue + (n - 0.1) / 0.9 * (double(maxValue) - minValue)) / 20.0);
        return static_cast<float>(gain);
    }
    float v = static_cast<float>(minValue + n * (double(maxValue) - minValue));
    if (kind == kInteger || kind == kEnumerated) v = static_cast<float>(std::floor(double(v) + 0.5));
    if (v < minValue) return minValue;
    if (v > maxValue) return maxValue;
    return v;
}

float ParamDescriptor::toNormalized(float plain) const {
    if (kind == kGainDb) {
        if (plain < 0.0f) return 0.0f;
        const double a = std::pow(10.0, minValue / 20.0);
        double r;
        if (plain < a) {
            r = plain / a * 0.1;
        } else {
            const double b = std::pow(10.0, maxValue / 20.0);
            if (plain > b) return 1.0f;
            r = (20.0 * std::log10(double(plain)) - minValue) / (double(maxValue) - minValue) * 0.9 + 0.1;
        }
        return clamp01(r);
    }
    return clamp01(static_cast<float>((double(plain) - minValue) / (double(maxValue) - minValue)));
}

float ParamDescriptor::defaultNormalized() const {
    if (kind == kGainDb) return toNormalized(static_cast<float>(std::pow(10.0, defaultValue / 20.0)));
    return toNormalized(defaultValue);
}

void ParamDescriptor::formatDisplay(float value, char* text) const {
    formatDisplay(value, text, kDisplayTextSize);
}

void ParamDescriptor::formatDisplay(float value, char* text, size_t size) const {
    if (text == nullptr || size == 0) return;
    text[0] = 0;
    const float p = toPlain(value);
    switch (kind) {
        case kContinuous:
            std::snprintf(text, size, "%f", double(p));
            break;
        case kInteger:
            std::snprintf(text, size, "%d", static_cast<int>(truncate32(p)));
            break;
        case kEnumerated: {
            const int32_t i = truncate32(p);
            if (enumNames != nullptr && i >= 0) copyText(text, enumNames[i], size);
            break;
        }
        case kGainDb:
            if (p < 0.000001f)
                copyText(text, "-inf", size);
            else
                std::snprintf(text, size, "%+.1f", double(static_cast<float>(20.0 * std::log10(double(p)))));
            break;
        default:
            break;
    }
}

namespace {

bool sameTextIgnoringCase(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == 0 && *b == 0;
}

const char* skipSpaces(const char* p) {
    while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The number at the start of text, with nothing after it but spaces and (optionally) the label.
bool readNumber(const char* text, const char* label, double& number) {
    const char* start = skipSpaces(text);
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start || !std::isfinite(v)) return false;
    const char* rest = skipSpaces(end);
    if (*rest != 0) {
        if (label == nullptr || *label == 0) return false;
        char trimmed[kDisplayTextSize] = {};
        copyText(trimmed, rest, sizeof trimmed);
        for (size_t n = std::strlen(trimmed); n > 0 && std::isspace(static_cast<unsigned char>(trimmed[n - 1])); --n)
            trimmed[n - 1] = 0;
        if (!sameTextIgnoringCase(trimmed, label)) return false;
    }
    number = v;
    return true;
}

}  // namespace

bool ParamDescriptor::parseDisplay(const char* text, float& normalized) const {
    if (text == nullptr) return false;
    char trimmed[kDisplayTextSize] = {};
    copyText(trimmed, skipSpaces(text), sizeof trimmed);
    for (size_t n = std::strlen(trimmed); n > 0 && std::isspace(static_cast<unsigned char>(trimmed[n - 1])); --n)
        trimmed[n - 1] = 0;
    double number = 0.0;
    switch (kind) {
        case kEnumerated: {
            const int32_t first = truncate32(minValue);
            const int32_t last = truncate32(maxValue);
            if (enumNames != nullptr) {
                for (int32_t i = first < 0 ? 0 : first; i <= last; ++i) {
                    if (enumNames[i] != nullptr && sameTextIgnoringCase(trimmed, enumNames[i])) {
                        normalized = toNormalized(static_cast<float>(i));
                        return true;
                    }
                }
            }
            if (!readNumber(trimmed, nullptr, number) || number != std::floor(number)) return false;
            if (number < first || number > last) return false;
            normalized = toNormalized(static_cast<float>(number));
            return true;
        }
        case kGainDb:
            if (sameTextIgnoringCase(trimmed, "-inf")) {
                normalized = 0.0f;
                return true;
            }
            if (!readNumber(trimmed, "dB", number)) return false;
            normalized = toNormalized(static_cast<float>(std::pow(10.0, number / 20.0)));
            return true;
        case kInteger:
            if (!readNumber(trimmed, label, number)) return false;
            normalized = toNormalized(static_cast<float>(std::floor(number + 0.5)));
            return true;
        default:
            if (!readNumber(trimmed, label, number)) return false;
            normalized = toNormalized(static_cast<float>(number));
            return true;
    }
}

// ---- 2. ProgramName ---------------------------------------------------------------------------

// The ordering needs no fences: a writer's character stores are release stores after it made the
// counter odd, so a reader whose acquire load sees one of them also sees the odd counter (or a
// later one) when it reads the counter again, and retries.
void ProgramName::beginWrite() {
    uint32_t s = sequence.load(std::memory_order_relaxed);
    for (;;) {
        if ((s & 1u) == 0 &&
            sequence.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
        if (s & 1u) {
            std::this_thread::yield();  // another writer is busy; writers never run on the audio path
            s = sequence.load(std::memory_order_relaxed);
        }
    }
}

void ProgramName::endWrite() { sequence.fetch_add(1, std::memory_order_release); }

void ProgramName::set(const char* text) {
    char local[kCapacity];
    copyText(local, text, kCapacity);
    beginWrite();
    for (int i = 0; i < kCapacity; ++i) {
        chars[i].store(local[i], std::memory_order_release);
        if (local[i] == 0) break;
    }
    endWrite();
}

void ProgramName::get(char* out, size_t size) const {
    if (out == nullptr || size == 0) return;
    const size_t limit = size < size_t(kCapacity) ? size : size_t(kCapacity);
    for (;;) {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        if (before & 1u) {
            std::this_thread::yield();
            continue;
        }
        size_t n = 0;
        while (n + 1 < limit) {
            const char c = chars[n].load(std::memory_order_acquire);
            if (c == 0) break;
            out[n++] = c;
        }
        out[n] = 0;
        if (sequence.load(std::memory_order_relaxed) == before) return;
    }
}

void ProgramName::copyFrom(const ProgramName& other) {
    if (&other == this) return;
    char local[kCapacity];
    other.get(local, kCapacity);
    set(local);
}

// ---- 3. PluginBase ----------------------------------------------------------------------------

namespace {
const PluginDescriptor kNoDescriptor = {0, 0, 0, 0, 0, 0, "", "", "", 0, 0, nullptr};
const PluginDescriptor* orEmpty(const PluginDescriptor* d) { return d != nullptr ? d : &kNoDescriptor; }
}  // namespace

PluginBase::PluginBase(vst2::HostCallback audioMaster, const PluginDescriptor* desc)
    : AudioEffectX(audioMaster, orEmpty(desc)->numPrograms,
                   orEmpty(desc)->params != nullptr ? orEmpty(desc)->numParams : 0),
      descriptor(orEmpty(desc)) {
    eventQueue.reset(nullptr);
    setNumInputs(descriptor->numInputs);
    setNumOutputs(descriptor->numOutputs);
    setUniqueID(descriptor->uniqueID);
    if (descriptor->flags & kFlagCanMono) canMono(true);
    if (descriptor->flags & kFlagCanReplacing) canProcessReplacing(true);
    if (descriptor->flags & kFlagIsSynth) isSynth(true);

    programs.reset(new ProgramRecord[static_cast<size_t>(numPrograms)]);
    for (int32_t p = 0; p < numPrograms; ++p) {
        ProgramRecord& record = programs[p];
        record.name.set("Init");
        record.params.store(descriptor->params);
        record.values.reset(new std::atomic<float>[static_cast<size_t>(numParams)]);
        for (int32_t i = 0; i < numParams; ++i) record.values[i].store(descriptor->params[i].defaultNormalized());
    }
}

PluginBase::~PluginBase() {
    eventQueue.reset(nullptr);
    programs.reset();
}

const ParamDescriptor* PluginBase::paramRow(int32_t index) const {
    if (index < 0 || index >= numParams) return nullptr;
    return &descriptor->params[index];
}

ProgramRecord* PluginBase::programRecord(int32_t program) const {
    if (program < 0 || program >= numPrograms) return nullptr;
    return &programs[program];
}

std::atomic<float>* PluginBase::currentValues() const {
    ProgramRecord* record = programRecord(getProgram());
    return record != nullptr ? record->values.get() : nullptr;
}

float PluginBase::plainValue(int32_t index) const {
    const ParamDescriptor* row = paramRow(index);
    std::atomic<float>* values = currentValues();
    if (row == nullptr || values == nullptr) return 0.0f;
    return row->toPlain(values[index].load());
}

// Parameters.

void PluginBase::setParameter(int32_t index, float value) {
    std::atomic<float>* values = currentValues();
    if (values == nullptr || index < 0 || index >= numParams || !std::isfinite(value)) return;
    values[index].store(static_cast<float>(clampNormalized(value)));
}

float PluginBase::getParameter(int32_t index) {
    std::atomic<float>* values = currentValues();
    if (values == nullptr || index < 0 || index >= numParams) return 0.0f;
    return values[index].load();
}

void PluginBase::getParameterName(int32_t index, char* text) {
    const ParamDescriptor* row = paramRow(index);
    copyText(text, row != nullptr ? row->name : "", vst2::kScratchTextSize);
}

void PluginBase::getParameterLabel(int32_t index, char* text) {
    const ParamDescriptor* row = paramRow(index);
    copyText(text, row != nullptr ? row->label : "", vst2::kScratchTextSize);
}

void PluginBase::getParameterDisplay(int32_t index, char* text) {
    if (text == nullptr) return;
    text[0] = 0;
    ProgramRecord* record = programRecord(getProgram());
    if (record == nullptr || index < 0 || index >= numParams) return;
    const ParamDescriptor* rows = record->params.load();
    if (rows == nullptr) return;
    rows[index].formatDisplay(record->values[index].load(), text, vst2::kScratchTextSize);
}

// Programs.

void PluginBase::setProgram(int32_t program) {
    ProgramRecord* record = programRecord(program);
    if (record == nullptr) return;
    curProgram.store(program);
    for (int32_t i = 0; i < numParams; ++i) setParameter(i, record->values[i].load());
}

void PluginBase::setProgramName(char* name) {
    if (ProgramRecord* record = programRecord(getProgram())) record->name.set(name);
}

void PluginBase::getProgramName(char* name) {
    if (name == nullptr) return;
    name[0] = 0;
    if (ProgramRecord* record = programRecord(getProgram())) record->name.get(name, vst2::kScratchTextSize);
}

bool PluginBase::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
    (void)category;
    if (text != nullptr) text[0] = 0;
    ProgramRecord* record = programRecord(index);
    if (record == nullptr || text == nullptr) return false;
    record->name.get(text, vst2::kScratchTextSize);
    return true;
}

bool PluginBase::copyProgram(int32_t destination) {
    ProgramRecord* target = programRecord(destination);
    ProgramRecord* source = programRecord(getProgram());
    if (target == nullptr || source == nullptr) return false;
    if (target == source) return true;
    target->name.copyFrom(source->name);
    for (int32_t i = 0; i < numParams; ++i) target->values[i].store(source->values[i].load());
    target->params.store(source->params.load());
    return true;
}

// Identity and capabilities.

bool PluginBase::getEffectName(char* name) {
    copyText(name, descriptor->effectName, vst2::kScratchTextSize);
    return true;
}

bool PluginBase::getVendorString(char* text) {
    copyText(text, descriptor->vendorName, vst2::kScratchTextSize);
    return true;
}

bool PluginBase::getProductString(char* text) {
    copyText(text, descriptor->productName, vst2::kScratchTextSize);
    return true;
}

int32_t PluginBase::getVendorVersion() { return descriptor->vendorVersion; }
int32_t PluginBase::getPlugCategory() { return descriptor->plugCategory; }

bool PluginBase::pinProperties(int32_t index, vst2::VstPinProperties* properties, int32_t channels,
                               const char* direction) const {
    if (index != 0 || properties == nullptr) return false;
    std::snprintf(properties->label, sizeof properties->label, "%s %1d %s", textOr(descriptor->effectName),
                  1, direction);
    properties->flags = vst2::kPinIsActive | (channels >= 2 ? vst2::kPinIsStereo : 0);
    return true;
}

bool PluginBase::getInputProperties(int32_t index, vst2::VstPinProperties* properties) {
    return pinProperties(index, properties, descriptor->numInputs, "In");
}

bool PluginBase::getOutputProperties(int32_t index, vst2::VstPinProperties* properties) {
    return pinProperties(index, properties, descriptor->numOutputs, "Out");
}

int32_t PluginBase::canDo(char* text) {
    if (text == nullptr) return -1;
    const int32_t flags = descriptor->flags;
    const int32_t in = descriptor->numInputs;
    const int32_t out = descriptor->numOutputs;
    const struct {
        const char* text;
        bool yes;
    } answers[] = {
        {"sendVstEvents", (flags & kFlagSendsEvents) != 0},
        {"sendVstMidiEvent", (flags & kFlagSendsEvents) != 0},
        {"receiveVstEvents", (flags & kFlagReceivesEvents) != 0},
        {"receiveVstMidiEvent", (flags & kFlagReceivesEvents) != 0},
        {"plugAsChannelInsert", (flags & kFlagChannelInsert) != 0},
        {"plugAsSend", (flags & kFlagSend) != 0},
        {"1in1out", in == 1 && out == 1},
        {"1in2out", in == 1 && out == 2},
        {"2in1out", in == 2 && out == 1},
        {"2in2out", in == 2 && out == 2},
    };
    for (const auto& answer : answers)
        if (std::strcmp(text, answer.text) == 0) return answer.yes ? 1 : -1;
    return -1;
}

// Processing and events.

void PluginBase::resume() {
    if (descriptor->flags & kFlagWantsEvents) wantEvents(1);
}

int32_t PluginBase::processEvents(vst2::VstEvents* events) {
    eventQueue.reset(events);
    return 1;
}

void PluginBase::runBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing) {
    bool usable = sampleFrames >= 0 && inputs != nullptr && outputs != nullptr;
    for (int32_t c = 0; usable && c < cEffect.numInputs; ++c) usable = inputs[c] != nullptr;
    for (int32_t c = 0; usable && c < cEffect.numOutputs; ++c) usable = outputs[c] != nullptr;
    if (usable) processBlock(inputs, outputs, sampleFrames, replacing);
    eventQueue.reset(nullptr);
}

void PluginBase::process(float** inputs, float** outputs, int32_t sampleFrames) {
    runBlock(inputs, outputs, sampleFrames, false);
}

void PluginBase::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    runBlock(inputs, outputs, sampleFrames, true);
}
