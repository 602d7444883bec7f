#include "platform/vst3/effect_component.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst3/editor_view.h"
#include "platform/format/format_rules.h"
#include "platform/format/identity.h"
#include "platform/format/state_codec.h"
#include "platform/vst3/note_output.h"
#include "platform/vst3/text16.h"

namespace vst3 {

namespace {

// The largest parameter count whose state record fits the fixed buffers below.
constexpr int32_t kMaxStateParams = 1024;

double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0
                                                          : v; }

// The bypass parameter's texts.
const char* bypassText(double value) { return value >= 0.5 ? "On" : "Off"; }

// Reads up to `size` bytes, as many read calls as the stream needs; the count read.
size_t readAll(IBStream* stream, uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        int32_t got = 0;
        const auto want = static_cast<int32_t>(size - done);
        if (stream->read(out + done, want, &got) != kResultOk || got <= 0 || got > want) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

EffectComponent::EffectComponent(const PluginDescription& description)
    : description_(description),
      model_(*description.parameters),
      midiMap_(description.midiControllers, description.midiControllerCount),
      gestures_(description.parameters->count()) {}

EffectComponent::~EffectComponent() {
    effect_.close();
    setComponentHandler(nullptr);
}

// ---- 1. FUnknown, IPluginBase --------------------------------------------------------------------

tresult EffectComponent::queryInterface(const char* id, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (sameUid(id, iid::FUnknown) || sameUid(id, iid::IPluginBase) ||
        sameUid(id, iid::IComponent)) {
        *obj = static_cast<IComponent*>(this);
    } else if (sameUid(id, iid::IAudioProcessor)) {
        *obj = static_cast<IAudioProcessor*>(this);
    } else if (sameUid(id, iid::IEditController)) {
        *obj = static_cast<IEditController*>(this);
    } else if (sameUid(id, iid::IMidiMapping)) {
        *obj = static_cast<IMidiMapping*>(this);
    } else if (sameUid(id, iid::IUnitInfo) && hasProgramList()) {
        *obj = static_cast<IUnitInfo*>(this);
    } else if (sameUid(id, iid::IProcessContextRequirements)) {
        *obj = static_cast<IProcessContextRequirements*>(this);
    } else {
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32_t EffectComponent::addRef() { return ++refs_; }

uint32_t EffectComponent::release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

tresult EffectComponent::initialize(FUnknown*) {
    if (initCount_ > 0) {
        ++initCount_;
        return kResultOk;
    }
    if (description_.entry == nullptr || description_.parameters == nullptr) return kResultFalse;
    if (!effect_.open(description_.entry, this, sampleRate_, maxBlock_)) return kResultFalse;
    if (effect_.numParams() != model_.count() || model_.count() > kMaxStateParams) {
        effect_.close();
        return kResultFalse;
    }
    effect_.setPieceFilter(&bypass_);
    prepareBypass();
    initCount_ = 1;
    return kResultOk;
}

tresult EffectComponent::terminate() {
    if (initCount_ == 0) return kResultFalse;
    if (--initCount_ == 0) {
        effect_.close();
        setComponentHandler(nullptr);  // the host's handler is not ours to keep past terminate
    }
    return kResultOk;
}

// ---- 2. IComponent -------------------------------------------------------------------------------

tresult EffectComponent::getControllerClassId(char*) { return kResultFalse; }

tresult EffectComponent::setIoMode(int32_t) { return kResultOk; }

int32_t EffectComponent::getBusCount(int32_t type, int32_t dir) {
    if (type == kAudio && (dir == kInput || dir == kOutput)) return 1;
    if (type == kEvent && dir == kInput) return 1;
    if (type == kEvent && dir == kOutput && description_.noteOutput) return 1;
    return 0;
}

tresult EffectComponent::getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) {
    if (index != 0 || getBusCount(type, dir) == 0) return kInvalidArgument;
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = kDefaultActive;
    if (type == kAudio) {
        bus.channelCount = dir == kInput ? inChannels_.load() : outChannels_.load();
        toText16(bus.name, 128, dir == kInput ? "Input" : "Output");
    } else {
        bus.channelCount = MidiControllerMap::kChannels;
        toText16(bus.name, 128, dir == kInput ? "MIDI In" : "MIDI Out");
    }
    return kResultOk;
}

tresult EffectComponent::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult EffectComponent::activateBus(int32_t type, int32_t dir, int32_t index, TBool state) {
    if (index != 0 || getBusCount(type, dir) == 0) return kInvalidArgument;
    if (type == kEvent && dir == kOutput) noteBusActive_.store(state != 0, std::memory_order_release);
    return kResultOk;
}

tresult EffectComponent::setActive(TBool state) {
    if (!effect_.isOpen()) return kNotInitialized;
    if (state != 0 && !effect_.active()) bypass_.reset();
    effect_.setActive(state != 0);
    return kResultOk;
}

// Main thread, not while processing: the bypass line for the effect's channels, the plug-in's
// delay at the current rate and the effect's largest piece.
void EffectComponent::prepareBypass() {
    const int32_t delay = format::delayAt(*description_.plugin, sampleRate_);
    bypass_.setup(effect_.numInputs(), effect_.numOutputs(), delay, effect_.maxBlockFrames(),
                  sampleRate_);
    notesOut_.setDelay(delay);
}

tresult EffectComponent::setState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    if (!effect_.isOpen()) return kNotInitialized;
    const int32_t count = model_.count();
    const uint32_t magic = description_.plugin->stateMagic;
    uint8_t record[format::maxStateSize(kMaxStateParams)];
    // The header says how long the record is: no byte past it is read.
    size_t size = readAll(state, record, 16);
    const size_t whole = size == 16 ? format::recordSize(record, count, magic) : 0;
    if (whole > 16 && whole <= sizeof record) size += readAll(state, record + 16, whole - 16);
    float values[kMaxStateParams];
    format::CoreState core;
    if (format::decodeState(magic, record, size, count, values, core) != format::StateError::kOk)
        return kResultFalse;
    for (int32_t i = 0; i < count; ++i)
        if (std::isfinite(values[i])) effect_.setParameter(i, values[i]);
    if (std::isfinite(core.bypass)) bypass_.setBypassed(core.bypass >= 0.5f);
    return kResultOk;
}

tresult EffectComponent::getState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    if (!effect_.isOpen()) return kNotInitialized;
    const int32_t count = model_.count();
    float values[kMaxStateParams];
    for (int32_t i = 0; i < count; ++i) values[i] = effect_.getParameter(i);
    format::CoreState core;
    core.bypass = bypass_.bypassed() ? 1.0f : 0.0f;
    uint8_t record[format::stateSize(kMaxStateParams)];
    format::encodeState(description_.plugin->stateMagic, values, count, core, record);
    const auto size = static_cast<int32_t>(format::stateSize(count));
    int32_t written = 0;
    if (state->write(record, size, &written) != kResultOk || written != size) return kResultFalse;
    return kResultOk;
}

// ---- 3. IAudioProcessor --------------------------------------------------------------------------

tresult EffectComponent::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                            SpeakerArrangement* outputs, int32_t numOuts) {
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr) return kResultFalse;
    const SpeakerArrangement in = inputs[0], out = outputs[0];
    const bool stereo = in == kArrStereo && out == kArrStereo;
    const bool mono = in == kArrMono && (out == kArrMono || out == kArrStereo);
    if (!stereo && !mono) return kResultFalse;
    inChannels_.store(in == kArrMono ? 1 : 2);
    outChannels_.store(out == kArrMono ? 1 : 2);
    return kResultOk;
}

tresult EffectComponent::getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement& arr) {
    if (index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
    const int32_t channels = dir == kInput ? inChannels_.load() : outChannels_.load();
    arr = channels == 1 ? kArrMono : kArrStereo;
    return kResultOk;
}

tresult EffectComponent::canProcessSampleSize(int32_t size) {
    return size == kSample32 ? kResultTrue : kResultFalse;
}

uint32_t EffectComponent::getLatencySamples() {
    return static_cast<uint32_t>(format::delayAt(*description_.plugin, sampleRate_));
}

tresult EffectComponent::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32) return kResultFalse;
    if (!format::acceptRate(setup.sampleRate) || setup.maxSamplesPerBlock < 1) {
        return kInvalidArgument;
    }
    sampleRate_ = static_cast<float>(setup.sampleRate);
    maxBlock_ = format::effectBlock(setup.maxSamplesPerBlock);
    if (effect_.isOpen()) {
        const bool wasActive = effect_.active();
        if (wasActive) effect_.setActive(false);
        effect_.setSampleRate(sampleRate_);
        effect_.setMaxBlockFrames(maxBlock_);
        prepareBypass();
        if (wasActive) effect_.setActive(true);
    }
    return kResultOk;
}

tresult EffectComponent::setProcessing(TBool) { return effect_.isOpen() ? kResultOk : kNotInitialized; }

tresult EffectComponent::process(ProcessData& data) {
    if (!effect_.isOpen()) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    const int32_t frames = data.numSamples > 0 ? data.numSamples : 0;
    const int32_t count = model_.count();

    // Points held from the last block's end come first, at this block's first frame.
    for (int32_t i = 0; i < heldCount_; ++i) queuePoint(held_[i].id, 0, held_[i].value);
    heldCount_ = 0;

    if (IParameterChanges* changes = data.inputParameterChanges) {
        const int32_t queues = changes->getParameterCount();
        for (int32_t q = 0; q < queues; ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const ParamID id = queue->getParameterId();
            const bool own = id < static_cast<ParamID>(count);
            const bool bypass = id == kBypassId;
            const bool program = id == kProgramChangeId && hasProgramList();
            if (!own && !bypass && !program && !midiMap_.isMapped(id)) continue;
            const int32_t points = queue->getPointCount();
            for (int32_t p = 0; p < points; ++p) {
                int32_t offset = 0;
                ParamValue value = 0.0;
                float v = 0.0f;
                if (queue->getPoint(p, offset, value) != kResultOk ||
                    !format::acceptNormalized(value, v))
                    continue;
                if (bypass) {
                    // Switched for the whole block (its crossfade starts at the block's start).
                    bypass_.setBypassed(v >= 0.5f);
                    continue;
                }
                if (frames > 0 && offset >= frames) {
                    if (heldCount_ < kMaxHeldPoints) held_[heldCount_++] = HeldPoint{id, v};
                    continue;
                }
                queuePoint(id, offset, v);
            }
        }
    }

    if (IEventList* events = data.inputEvents) {
        const int32_t n = events->getEventCount();
        for (int32_t i = 0; i < n; ++i) {
            Event e;
            std::memset(&e, 0, sizeof e);
            if (events->getEvent(i, e) != kResultOk || e.busIndex != 0) continue;
            if (e.type == kNoteOnEvent || e.type == kNoteOffEvent) {
                const bool on = e.type == kNoteOnEvent;
                const int16_t channel = on ? e.noteOn.channel : e.noteOff.channel;
                const int16_t pitch = on ? e.noteOn.pitch : e.noteOff.pitch;
                const float velocity = on ? e.noteOn.velocity : e.noteOff.velocity;
                if (channel < 0 || channel > 15 || pitch < 0 || pitch > 127) continue;
                const double v = std::isfinite(velocity) ? clamp01(velocity) : 0.0;
                auto byte = static_cast<uint8_t>(std::floor(v * 127.0 + 0.5));
                if (on && v > 0.0 && byte == 0) byte = 1;  // a sounding note stays a note-on
                // A note's tuning (cents) is the VST 2 event's detune, within its -64..63.
                int8_t detune = 0;
                if (on && std::isfinite(e.noteOn.tuning)) {
                    const float t = std::floor(e.noteOn.tuning + 0.5f);
                    detune = static_cast<int8_t>(t < -64.0f ? -64.0f : t > 63.0f ? 63.0f
                                                                                 : t);
                }
                effect_.queueMidi(e.sampleOffset, static_cast<uint8_t>((on ? 0x90 : 0x80) | channel),
                                  static_cast<uint8_t>(pitch), byte, detune);
            }
        }
    }

    // The effect's two channels from the first bus on each side; missing ones are null. A mono
    // bus (by its arrangement, or a bus of one channel) feeds its one channel to both inputs and
    // takes the left output, even when the host hands it more buffers than its arrangement has
    // (Ardour passes two on a mono input: the second silent).
    float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    if (data.numInputs > 0 && data.inputs != nullptr && data.inputs[0].channelBuffers32 != nullptr) {
        const int32_t given = data.inputs[0].numChannels;
        const int32_t arranged = inChannels_.load(std::memory_order_relaxed);
        const int32_t n = given < arranged ? given : arranged;
        for (int32_t c = 0; c < 2 && c < n; ++c) in[c] = data.inputs[0].channelBuffers32[c];
        if (n == 1) in[1] = in[0];
    }
    AudioBusBuffers* bus = data.numOutputs > 0 && data.outputs != nullptr ? &data.outputs[0] : nullptr;
    int32_t outChannels = 0;
    if (bus != nullptr && bus->channelBuffers32 != nullptr) {
        const int32_t given = bus->numChannels > 0 ? bus->numChannels : 0;
        const int32_t arranged = outChannels_.load(std::memory_order_relaxed);
        outChannels = given < arranged ? given : arranged;
        for (int32_t c = 0; c < outChannels; ++c) out[c] = bus->channelBuffers32[c];
    }
    effect_.process(in, out, frames);
    if (bus != nullptr) {
        uint64_t silent = 0;
        for (int32_t c = 0; c < outChannels && frames > 0; ++c) {
            const float* o = out[c];
            if (o == nullptr) continue;
            int32_t i = 0;
            while (i < frames && o[i] == 0.0f) ++i;
            if (i == frames) silent |= uint64_t{1} << c;
        }
        bus->silenceFlags = silent;
    }
    // The effect's notes, as late as the reported delay (see event_delay.h), and none while
    // bypassed (see note_gate.h).
    const int32_t ready = notesOut_.run(effect_, frames);
    const int32_t notes = notesGate_.run(notesOut_.readyEvents(), ready, bypass_, frames);
    if (noteBusActive_.load(std::memory_order_acquire))
        sendNoteEvents(notesGate_.events(), notes, data.outputEvents);
    return kResultOk;
}

void EffectComponent::queuePoint(ParamID id, int32_t offset, double value) {
    if (id < static_cast<ParamID>(model_.count())) {
        effect_.queueParameter(offset, static_cast<int32_t>(id), static_cast<float>(clamp01(value)));
    } else if (id == kProgramChangeId) {
        // Program p of the list: a MIDI program change p on every channel; the plug-in takes
        // the one on its own MIDI channel, as it takes a VST 2 host's program change.
        program_.store(clamp01(value), std::memory_order_relaxed);
        const int32_t last = description_.programCount - 1;
        const auto p = static_cast<uint8_t>(std::floor(clamp01(value) * last + 0.5));
        for (uint8_t channel = 0; channel < 16; ++channel)
            effect_.queueMidi(offset, static_cast<uint8_t>(0xC0 | channel), p, 0);
    } else {
        uint8_t status, d1, d2;
        if (midiMap_.message(id, value, status, d1, d2)) effect_.queueMidi(offset, status, d1, d2);
    }
}

uint32_t EffectComponent::getTailSamples() { return 0; }

// ---- 4. IEditController --------------------------------------------------------------------------

bool EffectComponent::validParam(ParamID id) const {
    return id < static_cast<ParamID>(model_.count());
}

tresult EffectComponent::setComponentState(IBStream* state) {
    return state != nullptr ? kResultOk : kInvalidArgument;
}

int32_t EffectComponent::getParameterCount() {
    return model_.count() + 1 + midiMap_.idCount() + (hasProgramList() ? 1 : 0);
}

tresult EffectComponent::getParameterInfo(int32_t index, ParameterInfo& info) {
    if (index < 0 || index >= getParameterCount()) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    if (index < model_.count()) {
        const vst2::ParameterInfo& row = model_.info(index);
        info.id = static_cast<ParamID>(index);
        toText16(info.title, 128, row.name);
        toText16(info.shortTitle, 128, row.name);
        toText16(info.units, 128, row.unit);
        info.stepCount = row.steps;
        info.defaultNormalizedValue = model_.toNormalized(index, row.defaultValue);
        info.flags = ParameterInfo::kCanAutomate |
                     (row.choices != nullptr ? ParameterInfo::kIsList : 0);
        return kResultOk;
    }
    if (index == model_.count()) {
        info.id = kBypassId;
        toText16(info.title, 128, format::kBypassName);
        toText16(info.shortTitle, 128, format::kBypassName);
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
        return kResultOk;
    }
    if (index == model_.count() + 1 + midiMap_.idCount()) {
        // The program list's selector (the format routes MIDI program changes to it): hidden
        // from the user, who has the plug-in's own parameter for the same choice.
        info.id = kProgramChangeId;
        toText16(info.title, 128, description_.programListName);
        toText16(info.shortTitle, 128, description_.programListName);
        info.stepCount = description_.programCount - 1;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList |
                     ParameterInfo::kIsHidden;
        return kResultOk;
    }
    // A MIDI controller's stand-in: the host changes it only to deliver the controller, so it
    // is hidden, not automatable and read-only to the user.
    const ParamID id = midiMap_.idAt(index - model_.count() - 1);
    char title[64];
    std::snprintf(title, sizeof title, "MIDI CC %d ch %d", midiMap_.controllerOf(id),
                  midiMap_.channelOf(id) + 1);
    info.id = id;
    toText16(info.title, 128, title);
    toText16(info.shortTitle, 128, title);
    info.stepCount = 127;
    info.flags = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;
    return kResultOk;
}

tresult EffectComponent::getParamStringByValue(ParamID id, ParamValue value, TChar* string) {
    if (string == nullptr) return kInvalidArgument;
    string[0] = 0;
    if (!std::isfinite(value)) return kInvalidArgument;
    char text[128];
    if (validParam(id)) {
        if (!model_.format(static_cast<int32_t>(id), static_cast<float>(clamp01(value)), text,
                           sizeof text)) {
            return kResultFalse;
        }
    } else if (id == kBypassId) {
        std::snprintf(text, sizeof text, "%s", bypassText(value));
    } else if (midiMap_.isMapped(id)) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::floor(clamp01(value) * 127.0 + 0.5)));
    } else if (id == kProgramChangeId && hasProgramList()) {
        const int32_t last = description_.programCount - 1;
        const auto p = static_cast<int32_t>(std::floor(clamp01(value) * last + 0.5));
        std::snprintf(text, sizeof text, "%s", description_.programNames[p]);
    } else {
        return kInvalidArgument;
    }
    toText16(string, 128, text);
    return kResultOk;
}

tresult EffectComponent::getParamValueByString(ParamID id, TChar* string, ParamValue& value) {
    if ((!validParam(id) && id != kBypassId) || string == nullptr) return kInvalidArgument;
    char text[128];
    fromText16(text, sizeof text, string, 128);
    if (id == kBypassId) {
        if (std::strcmp(text, bypassText(1.0)) == 0 || std::strcmp(text, "1") == 0) value = 1.0;
        else if (std::strcmp(text, bypassText(0.0)) == 0 || std::strcmp(text, "0") == 0) value = 0.0;
        else return kResultFalse;
        return kResultOk;
    }
    float normalized = 0.0f;
    if (!model_.parse(static_cast<int32_t>(id), text, normalized)) return kResultFalse;
    value = normalized;
    return kResultOk;
}

ParamValue EffectComponent::normalizedParamToPlain(ParamID id, ParamValue value) {
    if (id == kBypassId) return std::isfinite(value) && value >= 0.5 ? 1.0 : 0.0;
    if (id == kProgramChangeId && hasProgramList())
        return std::isfinite(value) ? std::floor(clamp01(value) * (description_.programCount - 1) + 0.5) : 0.0;
    if (!validParam(id)) return midiMap_.isMapped(id) && std::isfinite(value) ? clamp01(value) * 127.0 : 0.0;
    return model_.toPlain(static_cast<int32_t>(id), static_cast<float>(value));
}

ParamValue EffectComponent::plainParamToNormalized(ParamID id, ParamValue plain) {
    if (id == kBypassId) return std::isfinite(plain) && plain >= 0.5 ? 1.0 : 0.0;
    if (id == kProgramChangeId && hasProgramList()) {
        const int32_t last = description_.programCount - 1;
        return std::isfinite(plain) && last > 0 ? clamp01(plain / last) : 0.0;
    }
    if (!validParam(id)) return midiMap_.isMapped(id) && std::isfinite(plain) ? clamp01(plain / 127.0) : 0.0;
    return model_.toNormalized(static_cast<int32_t>(id), static_cast<float>(plain));
}

ParamValue EffectComponent::getParamNormalized(ParamID id) {
    if (id == kBypassId) return bypass_.bypassed() ? 1.0 : 0.0;
    if (id == kProgramChangeId && hasProgramList()) return program_.load(std::memory_order_relaxed);
    return validParam(id) ? effect_.getParameter(static_cast<int32_t>(id)) : 0.0;
}

tresult EffectComponent::setParamNormalized(ParamID id, ParamValue value) {
    if (midiMap_.isMapped(id)) return kResultOk;  // MIDI reaches the effect through process
    float v = 0.0f;
    const bool program = id == kProgramChangeId && hasProgramList();
    if ((!validParam(id) && id != kBypassId && !program) || !format::acceptNormalized(value, v))
        return kInvalidArgument;
    if (id == kBypassId) bypass_.setBypassed(v >= 0.5f);
    else if (program) program_.store(v, std::memory_order_relaxed);  // the program comes through process
    else effect_.setParameter(static_cast<int32_t>(id), v);
    return kResultOk;
}

tresult EffectComponent::setComponentHandler(IComponentHandler* handler) {
    if (handler == handler_) return kResultOk;
    if (handler != nullptr) handler->addRef();
    if (handler_ != nullptr) handler_->release();
    handler_ = handler;
    return kResultOk;
}

IPlugView* EffectComponent::createView(FIDString name) {
    if (name == nullptr || std::strcmp(name, kEditorViewName) != 0 || !effect_.isOpen()) return nullptr;
    int width = 0, height = 0;
    if (!effect_.editorSize(width, height)) return nullptr;
    return new EditorView(*this);
}

// ---- 5. IMidiMapping, and edits to the host ------------------------------------------------------

tresult EffectComponent::getMidiControllerAssignment(int32_t busIndex, int16_t channel,
                                                     CtrlNumber controller, ParamID& id) {
    if (busIndex != 0 || controller < 0 || controller >= kCountCtrlNumber) return kResultFalse;
    return midiMap_.assignment(channel, controller, id) ? kResultTrue : kResultFalse;
}

// The editor's edits arrive on the GUI thread and reach the host as whole gestures (the format
// core's rule: a bare edit gets a gesture of its own).
void EffectComponent::parameterEdited(int32_t index, float value) {
    if (handler_ != nullptr) gestures_.edit(index, value, *this);
}

void EffectComponent::editBegun(int32_t index) {
    if (handler_ != nullptr) gestures_.begin(index, *this);
}

void EffectComponent::editEnded(int32_t index) {
    if (handler_ != nullptr) gestures_.end(index, *this);
}

void EffectComponent::beginEdit(int32_t index) { handler_->beginEdit(static_cast<ParamID>(index)); }

void EffectComponent::performEdit(int32_t index, float normalized) {
    handler_->performEdit(static_cast<ParamID>(index), normalized);
}

void EffectComponent::endEdit(int32_t index) { handler_->endEdit(static_cast<ParamID>(index)); }

// ---- 6. IUnitInfo, IProcessContextRequirements ----------------------------------------------------

int32_t EffectComponent::getUnitCount() { return 1; }

tresult EffectComponent::getUnitInfo(int32_t unitIndex, UnitInfo& info) {
    if (unitIndex != 0) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    toText16(info.name, 128, "Root");
    info.programListId = hasProgramList() ? 0 : kNoProgramListId;
    return kResultOk;
}

int32_t EffectComponent::getProgramListCount() { return hasProgramList() ? 1 : 0; }

tresult EffectComponent::getProgramListInfo(int32_t listIndex, ProgramListInfo& info) {
    if (listIndex != 0 || !hasProgramList()) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.id = 0;
    toText16(info.name, 128, description_.programListName);
    info.programCount = description_.programCount;
    return kResultOk;
}

tresult EffectComponent::getProgramName(ProgramListID listId, int32_t programIndex, TChar* name) {
    if (name == nullptr || listId != 0 || !hasProgramList() || programIndex < 0 ||
        programIndex >= description_.programCount)
        return kInvalidArgument;
    toText16(name, 128, description_.programNames[programIndex]);
    return kResultOk;
}

tresult EffectComponent::getProgramInfo(ProgramListID, int32_t, FIDString, TChar*) {
    return kResultFalse;
}

tresult EffectComponent::hasProgramPitchNames(ProgramListID, int32_t) { return kResultFalse; }

tresult EffectComponent::getProgramPitchName(ProgramListID, int32_t, int16_t, TChar*) {
    return kResultFalse;
}

UnitID EffectComponent::getSelectedUnit() { return kRootUnitId; }

tresult EffectComponent::selectUnit(UnitID unitId) {
    return unitId == kRootUnitId ? kResultOk : kResultFalse;
}

tresult EffectComponent::getUnitByBus(int32_t, int32_t, int32_t, int32_t, UnitID& unitId) {
    unitId = kRootUnitId;
    return kResultOk;
}

tresult EffectComponent::setUnitProgramData(int32_t, int32_t, IBStream*) { return kResultFalse; }

uint32_t EffectComponent::getProcessContextRequirements() { return 0; }

}  // namespace vst3
