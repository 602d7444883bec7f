#include "platform/clap/plugin_adaptor.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/clap/note_output.h"
#include "platform/format/state_codec.h"

namespace clap {

namespace {

#ifdef _WIN32
constexpr const char* kNativeApi = kWindowApiWin32;
#else
constexpr const char* kNativeApi = kWindowApiX11;
#endif

// The effect's own sample rate until the host activates the plug-in.
constexpr float kOpeningRate = 44100.0f;

void copyText(char* out, size_t size, const char* in) {
    if (size == 0) return;
    size_t n = 0;
    if (in != nullptr)
        for (; n + 1 < size && in[n] != 0; ++n) out[n] = in[n];
    out[n] = 0;
}

// Appends `in` to the terminated text in `out` (`size` bytes in all), cut to fit.
void appendText(char* out, size_t size, const char* in) {
    size_t n = 0;
    while (n < size && out[n] != 0) ++n;
    if (n < size) copyText(out + n, size - n, in);
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

int32_t frameOf(uint32_t time) {
    return time > uint32_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(time);
}

}  // namespace

// ---- Module --------------------------------------------------------------------------------------

PluginModule::PluginModule(const PluginIdentity& identity, vst2::EntryProc entry,
                           const vst2::ParameterModel& parameters)
    : identity_(identity), entry_(entry), parameters_(parameters) {
    const format::PluginIdentity& p = *identity.plugin;
    descriptor_ = PluginDescriptor{kVersion,
                                   p.clapId,
                                   orEmpty(p.name),
                                   orEmpty(p.vendor),
                                   orEmpty(p.url),
                                   orEmpty(p.manualUrl),
                                   orEmpty(p.supportUrl),
                                   orEmpty(p.version.text),
                                   orEmpty(p.description),
                                   identity.features};
    factory_.factory = PluginFactory{&factoryCount, &factoryDescriptor, &factoryCreate};
    factory_.module = this;
}

bool PluginModule::init(const char* pluginPath) {
    (void)pluginPath;
    initCount_.fetch_add(1);
    return true;
}

void PluginModule::deinit() {
    int count = initCount_.load();
    while (count > 0 && !initCount_.compare_exchange_weak(count, count - 1)) {
    }
}

const void* PluginModule::getFactory(const char* factoryId) const {
    if (initCount_.load() <= 0 || factoryId == nullptr) return nullptr;
    return std::strcmp(factoryId, kPluginFactoryId) == 0 ? &factory_.factory : nullptr;
}

uint32_t PluginModule::factoryCount(const PluginFactory* factory) { return factory ? 1 : 0; }

const PluginDescriptor* PluginModule::factoryDescriptor(const PluginFactory* factory,
                                                        uint32_t index) {
    if (factory == nullptr || index != 0) return nullptr;
    return &reinterpret_cast<const FactoryRecord*>(factory)->module->descriptor_;
}

const Plugin* PluginModule::factoryCreate(const PluginFactory* factory, const Host* host,
                                          const char* pluginId) {
    if (factory == nullptr || host == nullptr || pluginId == nullptr) return nullptr;
    PluginModule* module = reinterpret_cast<const FactoryRecord*>(factory)->module;
    if (module->initCount_.load() <= 0) return nullptr;
    if (!versionCompatible(host->clapVersion)) return nullptr;
    if (std::strcmp(pluginId, module->identity_.plugin->clapId) != 0) return nullptr;
    return PluginAdaptor::create(module->identity_, module->descriptor_, module->entry_,
                                 module->parameters_, host);
}

// ---- Adaptor: lifecycle --------------------------------------------------------------------------

const PluginAudioPorts PluginAdaptor::kAudioPorts{&audioPortCount, &audioPortGet};
const PluginAudioPortsConfig PluginAdaptor::kAudioPortsConfig{&portsConfigCount, &portsConfigGet,
                                                              &portsConfigSelect};
const PluginNotePorts PluginAdaptor::kNotePorts{&notePortCount, &notePortGet};
const PluginParams PluginAdaptor::kParams{&paramsCount, &paramsGetInfo,
                                          &paramsGetValue, &paramsValueToText,
                                          &paramsTextToValue, &paramsFlush};
const PluginState PluginAdaptor::kState{&stateSave, &stateLoad};
const PluginLatency PluginAdaptor::kLatency{&latencyGet};
const PluginGui PluginAdaptor::kGui{&guiIsApiSupported, &guiGetPreferredApi, &guiCreate,
                                    &guiDestroy, &guiSetScale, &guiGetSize,
                                    &guiCanResize, &guiGetResizeHints, &guiAdjustSize,
                                    &guiSetSize, &guiSetParent, &guiSetTransient,
                                    &guiSuggestTitle, &guiShow, &guiHide};
const PluginTimerSupport PluginAdaptor::kTimerSupport{&timerOnTimer};

const Plugin* PluginAdaptor::create(const PluginIdentity& identity,
                                    const PluginDescriptor& descriptor, vst2::EntryProc entry,
                                    const vst2::ParameterModel& parameters, const Host* host) {
    auto* adaptor = new (std::nothrow) PluginAdaptor(identity, descriptor, entry, parameters, host);
    return adaptor != nullptr ? &adaptor->plugin_ : nullptr;
}

PluginAdaptor::PluginAdaptor(const PluginIdentity& identity, const PluginDescriptor& descriptor,
                             vst2::EntryProc entry, const vst2::ParameterModel& parameters,
                             const Host* host)
    : identity_(identity),
      entry_(entry),
      model_(parameters),
      host_(host),
      gestures_(parameters.count()) {
    plugin_ = Plugin{&descriptor,
                     this,
                     &pluginInit,
                     &pluginDestroy,
                     &pluginActivate,
                     &pluginDeactivate,
                     &pluginStartProcessing,
                     &pluginStopProcessing,
                     &pluginReset,
                     &pluginProcess,
                     &pluginGetExtension,
                     &pluginOnMainThread};
}

PluginAdaptor::~PluginAdaptor() = default;

PluginAdaptor* PluginAdaptor::self(const Plugin* plugin) {
    return plugin != nullptr ? static_cast<PluginAdaptor*>(plugin->pluginData) : nullptr;
}

bool PluginAdaptor::pluginInit(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || a->stage_.load() != Stage::created) return false;
    if (!a->effect_.open(a->entry_, a, kOpeningRate, format::kOpeningBlock)) return false;
    if (a->effect_.numParams() != a->model_.count()) {
        a->effect_.close();
        return false;
    }
    a->inputs_.reset(new const float*[a->effect_.numInputs() + 1]());
    a->outputs_.reset(new float*[a->effect_.numOutputs() + 1]());
    a->stateValues_.reset(new float[a->model_.count() + 1]());
    a->stateBytes_.reset(new unsigned char[format::maxStateSize(a->model_.count())]());
    a->effect_.setPieceFilter(&a->bypass_);
    if (a->host_->getExtension != nullptr) {
        a->hostParams_ = static_cast<const HostParams*>(a->host_->getExtension(a->host_, kExtParams));
        a->hostTimers_ =
            static_cast<const HostTimerSupport*>(a->host_->getExtension(a->host_, kExtTimerSupport));
    }
    a->stage_.store(Stage::initialised);
    return true;
}

void PluginAdaptor::pluginDestroy(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr) return;
    // A host that destroys an instance still in use: the steps it skipped, in order.
    guiDestroy(plugin);
    pluginStopProcessing(plugin);
    pluginDeactivate(plugin);
    a->effect_.close();
    delete a;
}

bool PluginAdaptor::pluginActivate(const Plugin* plugin, double rate, uint32_t minFrames,
                                   uint32_t maxFrames) {
    (void)minFrames;
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || a->stage_.load() != Stage::initialised) return false;
    if (!format::acceptRate(rate) || maxFrames < 1) return false;
    a->rate_ = rate;
    a->effect_.setSampleRate(static_cast<float>(rate));
    a->effect_.setMaxBlockFrames(format::effectBlock(maxFrames));
    a->bypass_.setup(a->effect_.numInputs(), a->effect_.numOutputs(), a->delayFrames(),
                     a->effect_.maxBlockFrames(), rate);
    a->notesOut_.setDelay(a->delayFrames());
    a->effect_.setActive(true);
    a->stage_.store(Stage::active);
    return true;
}

void PluginAdaptor::pluginDeactivate(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr) return;
    pluginStopProcessing(plugin);
    if (a->stage_.load() != Stage::active) return;
    a->effect_.setActive(false);
    a->stage_.store(Stage::initialised);
}

bool PluginAdaptor::pluginStartProcessing(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr) return false;
    Stage expected = Stage::active;
    return a->stage_.compare_exchange_strong(expected, Stage::processing) ||
           expected == Stage::processing;
}

void PluginAdaptor::pluginStopProcessing(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr) return;
    Stage expected = Stage::processing;
    a->stage_.compare_exchange_strong(expected, Stage::active);
}

void PluginAdaptor::pluginReset(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr) return;
    const Stage stage = a->stage_.load();
    if (stage != Stage::active && stage != Stage::processing) return;
    // The effect clears its processing state when it is resumed; it stays active.
    a->effect_.dispatch(vst2::kEffMainsChanged, 0, 0);
    a->effect_.dispatch(vst2::kEffMainsChanged, 0, 1);
    a->bypass_.reset();
}

void PluginAdaptor::pluginOnMainThread(const Plugin* plugin) { (void)plugin; }

const void* PluginAdaptor::pluginGetExtension(const Plugin* plugin, const char* id) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || id == nullptr) return nullptr;
    if (std::strcmp(id, kExtAudioPorts) == 0) return &kAudioPorts;
    if (std::strcmp(id, kExtAudioPortsConfig) == 0)
        return a->effect_.isOpen() && a->effect_.numInputs() == 2 && a->effect_.numOutputs() == 2
                   ? &kAudioPortsConfig
                   : nullptr;
    if (std::strcmp(id, kExtNotePorts) == 0)
        return a->identity_.midiInput || a->identity_.midiOutput ? &kNotePorts : nullptr;
    if (std::strcmp(id, kExtParams) == 0) return &kParams;
    if (std::strcmp(id, kExtState) == 0) return &kState;
    if (std::strcmp(id, kExtLatency) == 0) return &kLatency;
    if (std::strcmp(id, kExtGui) == 0) return &kGui;
    if (std::strcmp(id, kExtTimerSupport) == 0) return &kTimerSupport;
    return nullptr;
}

// ---- Processing ----------------------------------------------------------------------------------

bool PluginAdaptor::validParam(Id id) const {
    return id < static_cast<uint32_t>(model_.count());
}

void PluginAdaptor::readInputEvents(const InputEvents* in, bool timed) {
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) {
        const EventHeader* h = in->get(in, i);
        if (h == nullptr || h->spaceId != kCoreEventSpace || h->size < sizeof(EventHeader))
            continue;
        if (h->type == kEventParamValue && h->size >= sizeof(EventParamValue)) {
            const auto* e = reinterpret_cast<const EventParamValue*>(h);
            float v = 0.0f;
            if (e->paramId == kBypassId) {
                // Switched for the whole block (its crossfade starts at the block's start).
                if (format::acceptNormalized(e->value, v)) bypass_.setBypassed(v >= 0.5f);
                continue;
            }
            if (!validParam(e->paramId)) continue;
            const vst2::ParameterInfo& info = model_.info(static_cast<int32_t>(e->paramId));
            float plain = 0.0f;
            if (!format::acceptPlain(info, e->value, plain)) continue;
            const float normalized = model_.toNormalized(static_cast<int32_t>(e->paramId), plain);
            if (timed)
                effect_.queueParameter(frameOf(h->time), static_cast<int32_t>(e->paramId),
                                       normalized);
            else
                effect_.setParameter(static_cast<int32_t>(e->paramId), normalized);
        } else if (h->type == kEventMidi && h->size >= sizeof(EventMidi) && timed &&
                   identity_.midiInput) {
            const auto* e = reinterpret_cast<const EventMidi*>(h);
            format::MidiMessage m{};
            if (e->portIndex != 0 || !format::acceptMidi(e->data, sizeof e->data, m)) continue;
            effect_.queueMidi(frameOf(h->time), m.status, m.data1, m.data2);
        }
        // Every other event (notes of the other dialect, gestures, transport, ...) is not ours.
    }
}

void PluginAdaptor::writeOutputEvents(const OutputEvents* out) {
    if (out == nullptr || out->tryPush == nullptr) return;
    for (;;) {
        Edit edit;
        if (holdingEdit_) {
            edit = heldEdit_;
        } else if (!edits_.pop(edit)) {
            return;
        }
        bool taken;
        if (edit.kind == Edit::change) {
            EventParamValue e{};
            e.header = EventHeader{sizeof(EventParamValue), 0, kCoreEventSpace, kEventParamValue, 0};
            e.paramId = edit.paramId;
            e.cookie = nullptr;
            e.noteId = -1;
            e.portIndex = -1;
            e.channel = -1;
            e.key = -1;
            e.value = edit.value;
            taken = out->tryPush(out, &e.header);
        } else {
            EventParamGesture e{};
            const uint16_t type =
                edit.kind == Edit::begin ? kEventParamGestureBegin : kEventParamGestureEnd;
            e.header = EventHeader{sizeof(EventParamGesture), 0, kCoreEventSpace, type, 0};
            e.paramId = edit.paramId;
            taken = out->tryPush(out, &e.header);
        }
        if (!taken) {
            // The host's list is full: this edit goes first next time, in order.
            heldEdit_ = edit;
            holdingEdit_ = true;
            return;
        }
        holdingEdit_ = false;
    }
}

ProcessStatus PluginAdaptor::pluginProcess(const Plugin* plugin, const Process* process) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || process == nullptr) return kProcessError;
    const Stage stage = a->stage_.load(std::memory_order_acquire);
    if (stage != Stage::active && stage != Stage::processing) return kProcessError;
    if (process->framesCount > uint32_t(INT32_MAX)) return kProcessError;
    const auto frames = static_cast<int32_t>(process->framesCount);

    a->readInputEvents(process->inEvents, true);

    const int32_t numIn = a->effect_.numInputs();
    const int32_t numOut = a->effect_.numOutputs();
    const AudioBuffer* in = process->audioInputsCount > 0 ? process->audioInputs : nullptr;
    AudioBuffer* out = process->audioOutputsCount > 0 ? process->audioOutputs : nullptr;
    for (int32_t c = 0; c < numIn; ++c)
        a->inputs_[c] = in != nullptr && in->data32 != nullptr && uint32_t(c) < in->channelCount
                            ? in->data32[c]
                            : nullptr;
    // A port of one channel (the mono layouts) feeds every input of the effect.
    if (in != nullptr && in->data32 != nullptr && in->channelCount == 1)
        for (int32_t c = 1; c < numIn; ++c) a->inputs_[c] = a->inputs_[0];
    for (int32_t c = 0; c < numOut; ++c)
        a->outputs_[c] = out != nullptr && out->data32 != nullptr && uint32_t(c) < out->channelCount
                             ? out->data32[c]
                             : nullptr;
    a->effect_.process(a->inputs_.get(), a->outputs_.get(), frames);
    if (out != nullptr) out->constantMask = 0;

    a->writeOutputEvents(process->outEvents);
    // The effect's notes, as late as the reported delay (see event_delay.h), and none while
    // bypassed (see note_gate.h).
    const int32_t ready = a->notesOut_.run(a->effect_, frames);
    const int32_t notes = a->notesGate_.run(a->notesOut_.readyEvents(), ready, a->bypass_, frames);
    if (a->identity_.midiOutput)
        sendMidiEvents(a->notesGate_.events(), notes, process->outEvents, 0);
    return kProcessContinue;
}

// ---- Ports ---------------------------------------------------------------------------------------

// The layouts of a stereo effect: {input channels, output channels, name}, by id.
namespace {
struct PortsLayout {
    uint32_t in, out;
    const char* name;
};
constexpr PortsLayout kLayouts[] = {
    {2, 2, "Stereo"}, {1, 1, "Mono"}, {1, 2, "Mono in, stereo out"}};
constexpr uint32_t kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];
}  // namespace

uint32_t PluginAdaptor::portsConfigCount(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    return a != nullptr && a->effect_.isOpen() ? kLayoutCount : 0;
}

bool PluginAdaptor::portsConfigGet(const Plugin* plugin, uint32_t index, AudioPortsConfig* config) {
    if (config == nullptr || index >= portsConfigCount(plugin)) return false;
    const PortsLayout& l = kLayouts[index];
    std::memset(config, 0, sizeof *config);
    config->id = index;
    copyText(config->name, sizeof config->name, l.name);
    config->inputPortCount = config->outputPortCount = 1;
    config->hasMainInput = config->hasMainOutput = true;
    config->mainInputChannelCount = l.in;
    config->mainInputPortType = l.in == 1 ? kPortMono : kPortStereo;
    config->mainOutputChannelCount = l.out;
    config->mainOutputPortType = l.out == 1 ? kPortMono : kPortStereo;
    return true;
}

bool PluginAdaptor::portsConfigSelect(const Plugin* plugin, Id configId) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || configId >= portsConfigCount(plugin)) return false;
    if (a->stage_.load() != Stage::initialised) return false;  // not while active
    a->portsConfig_.store(configId);
    return true;
}

uint32_t PluginAdaptor::audioPortCount(const Plugin* plugin, bool isInput) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->effect_.isOpen()) return 0;
    return (isInput ? a->effect_.numInputs() : a->effect_.numOutputs()) > 0 ? 1 : 0;
}

bool PluginAdaptor::audioPortGet(const Plugin* plugin, uint32_t index, bool isInput,
                                 AudioPortInfo* info) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || info == nullptr || index >= audioPortCount(plugin, isInput)) return false;
    int32_t channels = isInput ? a->effect_.numInputs() : a->effect_.numOutputs();
    if (a->effect_.numInputs() == 2 && a->effect_.numOutputs() == 2) {
        const PortsLayout& l = kLayouts[a->portsConfig_.load() % kLayoutCount];
        channels = static_cast<int32_t>(isInput ? l.in : l.out);
    }
    std::memset(info, 0, sizeof *info);
    info->id = isInput ? 0 : 1;
    copyText(info->name, sizeof info->name, isInput ? "Input" : "Output");
    info->flags = kAudioPortIsMain;
    info->channelCount = static_cast<uint32_t>(channels);
    info->portType = channels == 2 ? kPortStereo : channels == 1 ? kPortMono
                                                                 : nullptr;
    info->inPlacePair = kInvalidId;
    return true;
}

uint32_t PluginAdaptor::notePortCount(const Plugin* plugin, bool isInput) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr) return 0;
    return (isInput ? a->identity_.midiInput : a->identity_.midiOutput) ? 1 : 0;
}

bool PluginAdaptor::notePortGet(const Plugin* plugin, uint32_t index, bool isInput,
                                NotePortInfo* info) {
    if (info == nullptr || index >= notePortCount(plugin, isInput)) return false;
    std::memset(info, 0, sizeof *info);
    info->id = isInput ? 0 : 1;
    info->supportedDialects = kNoteDialectMidi;
    info->preferredDialect = kNoteDialectMidi;
    copyText(info->name, sizeof info->name, isInput ? "MIDI in" : "MIDI out");
    return true;
}

// ---- Parameters ----------------------------------------------------------------------------------

uint32_t PluginAdaptor::paramsCount(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    return a != nullptr ? static_cast<uint32_t>(a->model_.count()) + 1 : 0;
}

bool PluginAdaptor::paramsGetInfo(const Plugin* plugin, uint32_t index, ParamInfo* info) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || info == nullptr) return false;
    if (index == static_cast<uint32_t>(a->model_.count())) {
        std::memset(info, 0, sizeof *info);
        info->id = kBypassId;
        info->flags = kParamIsAutomatable | kParamIsStepped | kParamIsBypass;
        copyText(info->name, sizeof info->name, format::kBypassName);
        info->minValue = 0.0;
        info->maxValue = 1.0;
        info->defaultValue = 0.0;
        return true;
    }
    if (!a->validParam(index)) return false;
    const vst2::ParameterInfo& p = a->model_.info(static_cast<int32_t>(index));
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->flags = kParamIsAutomatable;
    if (p.steps > 0 || p.toggle || p.choices != nullptr) info->flags |= kParamIsStepped;
    if (p.toggle || p.choices != nullptr) info->flags |= kParamIsEnum;
    info->cookie = nullptr;
    copyText(info->name, sizeof info->name, p.name);
    info->module[0] = 0;
    info->minValue = p.minimum;
    info->maxValue = p.maximum;
    info->defaultValue = p.defaultValue;
    return true;
}

bool PluginAdaptor::paramsGetValue(const Plugin* plugin, Id id, double* value) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || value == nullptr || !a->knownParam(id) || !a->effect_.isOpen())
        return false;
    if (id == kBypassId) {
        *value = a->bypass_.bypassed() ? 1.0 : 0.0;
        return true;
    }
    const auto index = static_cast<int32_t>(id);
    *value = a->model_.toPlain(index, a->effect_.getParameter(index));
    return true;
}

bool PluginAdaptor::paramsValueToText(const Plugin* plugin, Id id, double value, char* buffer,
                                      uint32_t capacity) {
    PluginAdaptor* a = self(plugin);
    if (buffer == nullptr || capacity == 0) return false;
    buffer[0] = 0;
    if (a == nullptr || !a->knownParam(id) || !std::isfinite(value)) return false;
    if (id == kBypassId) {
        copyText(buffer, capacity, value >= 0.5 ? "On" : "Off");
        return true;
    }
    const auto index = static_cast<int32_t>(id);
    const vst2::ParameterInfo& p = a->model_.info(index);
    float plain = 0.0f;
    format::acceptPlain(p, value, plain);
    const float normalized = a->model_.toNormalized(index, plain);
    if (!a->model_.format(index, normalized, buffer, capacity)) return false;
    if (p.unit != nullptr && p.unit[0] != 0) {
        appendText(buffer, capacity, " ");
        appendText(buffer, capacity, p.unit);
    }
    return true;
}

bool PluginAdaptor::paramsTextToValue(const Plugin* plugin, Id id, const char* text,
                                      double* value) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || text == nullptr || value == nullptr || !a->knownParam(id)) return false;
    if (id == kBypassId) {
        if (std::strcmp(text, "On") == 0 || std::strcmp(text, "1") == 0) *value = 1.0;
        else if (std::strcmp(text, "Off") == 0 || std::strcmp(text, "0") == 0) *value = 0.0;
        else return false;
        return true;
    }
    const auto index = static_cast<int32_t>(id);
    float normalized = 0.0f;
    if (!a->model_.parse(index, text, normalized)) return false;
    *value = a->model_.toPlain(index, normalized);
    return true;
}

void PluginAdaptor::paramsFlush(const Plugin* plugin, const InputEvents* in,
                                const OutputEvents* out) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->effect_.isOpen()) return;
    // Not while processing: the host flushes only outside process (a flush then would race the
    // block's own event handling).
    if (a->stage_.load(std::memory_order_acquire) == Stage::processing) return;
    a->readInputEvents(in, false);
    a->writeOutputEvents(out);
}

// ---- Edits from the editor -----------------------------------------------------------------------

void PluginAdaptor::queueEdit(const Edit& edit) {
    if (!validParam(edit.paramId)) return;
    if (!edits_.push(edit)) {
        droppedEdits_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (stage_.load(std::memory_order_acquire) != Stage::processing && hostParams_ != nullptr &&
        hostParams_->requestFlush != nullptr)
        hostParams_->requestFlush(host_);
}

// The editor's edits reach the host as whole gestures (the format core's rule: a bare edit gets
// a gesture of its own).
void PluginAdaptor::parameterEdited(int32_t index, float value) { gestures_.edit(index, value, *this); }
void PluginAdaptor::editBegun(int32_t index) { gestures_.begin(index, *this); }
void PluginAdaptor::editEnded(int32_t index) { gestures_.end(index, *this); }

void PluginAdaptor::beginEdit(int32_t index) {
    queueEdit(Edit{Edit::begin, static_cast<uint32_t>(index), 0.0});
}

void PluginAdaptor::performEdit(int32_t index, float normalized) {
    queueEdit(Edit{Edit::change, static_cast<uint32_t>(index), model_.toPlain(index, normalized)});
}

void PluginAdaptor::endEdit(int32_t index) {
    queueEdit(Edit{Edit::end, static_cast<uint32_t>(index), 0.0});
}

// ---- State ---------------------------------------------------------------------------------------

bool PluginAdaptor::stateSave(const Plugin* plugin, const OutputStream* stream) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || stream == nullptr || stream->write == nullptr || !a->effect_.isOpen())
        return false;
    const int32_t count = a->model_.count();
    for (int32_t i = 0; i < count; ++i) a->stateValues_[i] = a->effect_.getParameter(i);
    format::CoreState core;
    core.bypass = a->bypass_.bypassed() ? 1.0f : 0.0f;
    format::encodeState(a->identity_.plugin->stateMagic, a->stateValues_.get(), count, core,
                        a->stateBytes_.get());
    const size_t size = format::stateSize(count);
    size_t written = 0;
    while (written < size) {
        const int64_t n = stream->write(stream, a->stateBytes_.get() + written, size - written);
        if (n <= 0 || uint64_t(n) > size - written) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Reads up to `size` bytes into `out` from `got` on, as many calls as the stream needs; false
// on a stream error (the end of the stream is no error: a short record is refused later).
static bool readStream(const InputStream* stream, unsigned char* out, size_t size, size_t& got) {
    while (got < size) {
        const int64_t n = stream->read(stream, out + got, size - got);
        if (n < 0 || uint64_t(n) > size - got) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool PluginAdaptor::stateLoad(const Plugin* plugin, const InputStream* stream) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || stream == nullptr || stream->read == nullptr || !a->effect_.isOpen())
        return false;
    const int32_t count = a->model_.count();
    const uint32_t magic = a->identity_.plugin->stateMagic;
    unsigned char* bytes = a->stateBytes_.get();
    // The header says how long the record is: no byte past it is read.
    size_t got = 0;
    if (!readStream(stream, bytes, 16, got)) return false;
    const size_t whole = got == 16 ? format::recordSize(bytes, count, magic) : 0;
    if (whole > 16 && whole <= format::maxStateSize(count) && !readStream(stream, bytes, whole, got))
        return false;
    format::CoreState core;
    if (format::decodeState(magic, bytes, got, count, a->stateValues_.get(), core) !=
        format::StateError::kOk)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (std::isfinite(a->stateValues_[i])) a->effect_.setParameter(i, a->stateValues_[i]);
    if (std::isfinite(core.bypass)) a->bypass_.setBypassed(core.bypass >= 0.5f);
    return true;
}

// ---- Latency -------------------------------------------------------------------------------------

int32_t PluginAdaptor::delayFrames() const { return format::delayAt(*identity_.plugin, rate_); }

uint32_t PluginAdaptor::latencyGet(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    return a != nullptr ? static_cast<uint32_t>(a->delayFrames()) : 0;
}

// ---- GUI -----------------------------------------------------------------------------------------

bool PluginAdaptor::guiIsApiSupported(const Plugin* plugin, const char* api, bool isFloating) {
    PluginAdaptor* a = self(plugin);
    int w = 0, h = 0;
    return a != nullptr && api != nullptr && !isFloating && std::strcmp(api, kNativeApi) == 0 &&
           a->effect_.isOpen() && a->effect_.editorSize(w, h);
}

bool PluginAdaptor::guiGetPreferredApi(const Plugin* plugin, const char** api, bool* isFloating) {
    if (api == nullptr || isFloating == nullptr || !guiIsApiSupported(plugin, kNativeApi, false))
        return false;
    *api = kNativeApi;
    *isFloating = false;
    return true;
}

bool PluginAdaptor::guiCreate(const Plugin* plugin, const char* api, bool isFloating) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || a->guiCreated_ || !guiIsApiSupported(plugin, api, isFloating)) return false;
    // The editor redraws and polls its input only when idled: without the host's timers it would
    // stand still, so it is not offered then.
    if (a->hostTimers_ == nullptr || a->hostTimers_->registerTimer == nullptr ||
        a->hostTimers_->unregisterTimer == nullptr)
        return false;
    Id id = kInvalidId;
    if (!a->hostTimers_->registerTimer(a->host_, kIdlePeriodMs, &id)) return false;
    a->timerId_ = id;
    a->timerRegistered_ = true;
    a->guiCreated_ = true;
    a->guiParent_ = nullptr;
    return true;
}

void PluginAdaptor::guiDestroy(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->guiCreated_) return;
    a->effect_.closeEditor();
    if (a->timerRegistered_) a->hostTimers_->unregisterTimer(a->host_, a->timerId_);
    a->timerRegistered_ = false;
    a->timerId_ = kInvalidId;
    a->guiCreated_ = false;
    a->guiParent_ = nullptr;
}

bool PluginAdaptor::guiSetScale(const Plugin* plugin, double scale) {
    (void)plugin;
    (void)scale;
    return false;  // a bitmap panel of fixed pixels
}

bool PluginAdaptor::guiGetSize(const Plugin* plugin, uint32_t* width, uint32_t* height) {
    PluginAdaptor* a = self(plugin);
    int w = 0, h = 0;
    if (a == nullptr || width == nullptr || height == nullptr || !a->effect_.isOpen() ||
        !a->effect_.editorSize(w, h))
        return false;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

bool PluginAdaptor::guiCanResize(const Plugin* plugin) {
    (void)plugin;
    return false;
}

bool PluginAdaptor::guiGetResizeHints(const Plugin* plugin, GuiResizeHints* hints) {
    (void)plugin;
    (void)hints;
    return false;
}

bool PluginAdaptor::guiAdjustSize(const Plugin* plugin, uint32_t* width, uint32_t* height) {
    (void)plugin;
    (void)width;
    (void)height;
    return false;
}

bool PluginAdaptor::guiSetSize(const Plugin* plugin, uint32_t width, uint32_t height) {
    uint32_t w = 0, h = 0;
    return guiGetSize(plugin, &w, &h) && w == width && h == height;
}

bool PluginAdaptor::guiSetParent(const Plugin* plugin, const Window* window) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->guiCreated_ || window == nullptr || window->api == nullptr ||
        std::strcmp(window->api, kNativeApi) != 0)
        return false;
#ifdef _WIN32
    void* parent = window->win32;
#else
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window->x11));
#endif
    if (parent == nullptr) return false;
    a->effect_.closeEditor();  // a second parent: the panel moves there
    a->guiParent_ = parent;
    return a->effect_.openEditor(parent);
}

bool PluginAdaptor::guiSetTransient(const Plugin* plugin, const Window* window) {
    (void)plugin;
    (void)window;
    return false;  // embedded only
}

void PluginAdaptor::guiSuggestTitle(const Plugin* plugin, const char* title) {
    (void)plugin;
    (void)title;
}

bool PluginAdaptor::guiShow(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->guiCreated_ || a->guiParent_ == nullptr) return false;
    return a->effect_.editorOpen() || a->effect_.openEditor(a->guiParent_);
}

bool PluginAdaptor::guiHide(const Plugin* plugin) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->guiCreated_) return false;
    a->effect_.closeEditor();  // shown again by reopening into the same parent
    return true;
}

void PluginAdaptor::timerOnTimer(const Plugin* plugin, Id timerId) {
    PluginAdaptor* a = self(plugin);
    if (a == nullptr || !a->timerRegistered_ || timerId != a->timerId_) return;
    a->effect_.idleEditor();
}

}  // namespace clap
