// Loading and driving a VST 2 plug-in binary as a host does.
//
// Sections:
//   1. PluginModule: dlopen and the entry lookup
//   2. The host callback
//   3. PluginInstance: creation, texts, parameters, programs, processing
#include "tools/host/plugin_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cantorix::host {

// ---- 1. The module -------------------------------------------------------------------------------

std::unique_ptr<PluginModule> PluginModule::load(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw HostError(path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw HostError(path + ": is a folder, not a plug-in binary");
    }
    // A path without a slash would make dlopen search the library path instead of the file.
    const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = ::dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        std::string reason = why != nullptr ? why : "cannot be loaded";
        // dlerror starts with the path; keep the message one line and without repetition.
        const std::string prefix = openPath + ": ";
        if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
        throw HostError(path + ": not a loadable plug-in binary (" + reason + ")");
    }
    static const char* const kEntryNames[] = {"VSTPluginMain", "main"};
    for (const char* name : kEntryNames) {
        ::dlerror();
        void* sym = ::dlsym(handle, name);
        if (sym != nullptr) {
            auto entry = reinterpret_cast<vst2::EntryProc>(sym);
            return std::unique_ptr<PluginModule>(new PluginModule(path, handle, entry, name));
        }
    }
    ::dlclose(handle);
    throw HostError(path + ": not a VST 2 plug-in (exports neither VSTPluginMain nor main)");
}

PluginModule::~PluginModule() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

void* PluginModule::symbol(const char* name) const { return ::dlsym(handle_, name); }

// ---- 2. The host callback ------------------------------------------------------------------------

namespace {

// The state of the instance being created: the entry point calls back before its record
// (and so the record's user pointer) exists.
thread_local HostState* creatingState = nullptr;

HostState* stateOf(vst2::AEffect* effect) {
    if (effect != nullptr && effect->user != nullptr) return static_cast<HostState*>(effect->user);
    return creatingState;
}

void copyText(void* dst, const char* text, size_t size) {
    if (dst == nullptr || size == 0) return;
    std::strncpy(static_cast<char*>(dst), text, size - 1);
    static_cast<char*>(dst)[size - 1] = '\0';
}

}  // namespace

intptr_t VST2_CALL PluginInstance::hostCallback(vst2::AEffect* effect, int32_t opcode,
                                                int32_t index, intptr_t value, void* ptr,
                                                float opt) {
    HostState* state = stateOf(effect);
    switch (opcode) {
        case vst2::kHostVersion:
            return kHostVstVersion;
        case vst2::kHostAutomate:
            if (state != nullptr) ++state->automations;
            return 0;
        case vst2::kHostWantMidi:
            if (state != nullptr) state->wantsMidi = value != 0;
            return 1;
        case vst2::kHostIdle:
        case vst2::kHostBeginEdit:
        case vst2::kHostEndEdit:
            return 1;
        case vst2::kHostGetSampleRate:
            return state != nullptr ? static_cast<intptr_t>(state->sampleRate.load()) : 0;
        case vst2::kHostGetBlockSize:
            return state != nullptr ? state->blockSize.load() : 0;
        case vst2::kHostGetVendorString:
            copyText(ptr, "Cantorix", vst2::kVendorTextSize);
            return 1;
        case vst2::kHostGetProductString:
            copyText(ptr, "cantorix command-line host", vst2::kVendorTextSize);
            return 1;
        case vst2::kHostGetVendorVersion:
            return 1;
        default:
            return 0;
    }
}

// ---- 3. The instance -----------------------------------------------------------------------------

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginModule& module) {
    std::unique_ptr<PluginInstance> self(new PluginInstance());
    self->module_ = &module;
    creatingState = &self->state_;
    vst2::AEffect* effect = module.entry()(&PluginInstance::hostCallback);
    creatingState = nullptr;
    if (effect == nullptr) {
        throw HostError(module.path() + ": the plug-in refused to start (its " +
                        module.entryName() + " returned no effect)");
    }
    // A record with the wrong magic or without a dispatcher cannot be spoken to, not even to
    // close it. Any other record the entry made is a live instance: one that cannot be used is
    // closed (the plug-in deletes itself) before the error, so that none is left behind.
    if (effect->magic != vst2::kEffectMagic) {
        throw HostError(module.path() + ": not a VST 2 plug-in (wrong magic number in its effect record)");
    }
    if (effect->dispatcher == nullptr) {
        throw HostError(module.path() + ": incomplete effect record (no dispatcher or process call)");
    }
    const char* unusable = nullptr;
    if (effect->processReplacing == nullptr && effect->process == nullptr) {
        unusable = "incomplete effect record (no dispatcher or process call)";
    } else if (effect->numInputs < 0 || effect->numOutputs < 0 || effect->numParams < 0 ||
               effect->numPrograms < 0 || effect->numInputs > 64 || effect->numOutputs > 64) {
        unusable = "effect record with impossible counts";
    }
    if (unusable != nullptr) {
        effect->dispatcher(effect, vst2::kEffClose, 0, 0, nullptr, 0.0f);
        throw HostError(module.path() + ": " + unusable);
    }
    effect->user = &self->state_;
    self->effect_ = effect;
    self->outputCount_ = effect->numOutputs;
    self->dispatch(vst2::kEffOpen);
    return self;
}

PluginInstance::~PluginInstance() {
    if (effect_ == nullptr) return;
    if (resumed_) suspend();
    dispatch(vst2::kEffClose);  // the plug-in deletes itself
    effect_ = nullptr;
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginInstance::readText(int32_t opcode, int32_t index, intptr_t value) {
    // Far larger than any size the interface allows, so that a plug-in writing past its
    // official size still writes into our buffer; the text is cut at the last byte.
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    dispatch(opcode, index, value, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer, ::strnlen(buffer, sizeof buffer));
}

std::string PluginInstance::effectName() { return readText(vst2::kEffGetEffectName, 0); }
std::string PluginInstance::vendorString() { return readText(vst2::kEffGetVendorString, 0); }
std::string PluginInstance::productString() { return readText(vst2::kEffGetProductString, 0); }
std::string PluginInstance::paramName(int32_t i) { return readText(vst2::kEffGetParamName, i); }
std::string PluginInstance::paramLabel(int32_t i) { return readText(vst2::kEffGetParamLabel, i); }
std::string PluginInstance::paramDisplay(int32_t i) { return readText(vst2::kEffGetParamDisplay, i); }
std::string PluginInstance::currentProgramName() { return readText(vst2::kEffGetProgramName, 0); }

std::string PluginInstance::programName(int32_t index) {
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    if (dispatch(vst2::kEffGetProgramNameIndexed, index, -1, buffer) != 0) {
        buffer[sizeof buffer - 1] = '\0';
        return std::string(buffer, ::strnlen(buffer, sizeof buffer));
    }
    // Not supported: switch to the program, read its name, switch back.
    const int32_t current = program();
    dispatch(vst2::kEffSetProgram, 0, index);
    std::string name = currentProgramName();
    dispatch(vst2::kEffSetProgram, 0, current);
    return name;
}

int32_t PluginInstance::vendorVersion() {
    return static_cast<int32_t>(dispatch(vst2::kEffGetVendorVersion));
}
int32_t PluginInstance::vstVersion() { return static_cast<int32_t>(dispatch(vst2::kEffGetVstVersion)); }
int32_t PluginInstance::category() { return static_cast<int32_t>(dispatch(vst2::kEffGetPlugCategory)); }

int32_t PluginInstance::canDo(const std::string& what) {
    std::vector<char> text(what.begin(), what.end());
    text.push_back('\0');
    return static_cast<int32_t>(dispatch(vst2::kEffCanDo, 0, 0, text.data()));
}

bool PluginInstance::pinProperties(bool input, int32_t index, vst2::VstPinProperties& out) {
    // Room beyond the record for a plug-in that writes too far; the record is copied out.
    unsigned char buffer[sizeof(vst2::VstPinProperties) + 256];
    std::memset(buffer, 0, sizeof buffer);
    const int32_t op = input ? vst2::kEffGetInputProperties : vst2::kEffGetOutputProperties;
    const bool ok = dispatch(op, index, 0, buffer) != 0;
    std::memcpy(&out, buffer, sizeof out);
    out.label[sizeof out.label - 1] = '\0';
    out.shortLabel[sizeof out.shortLabel - 1] = '\0';
    return ok;
}

void PluginInstance::setParameter(int32_t index, float value) {
    effect_->setParameter(effect_, index, value);
}

float PluginInstance::getParameter(int32_t index) { return effect_->getParameter(effect_, index); }

std::string PluginInstance::displayAt(int32_t index, float value) {
    const float saved = getParameter(index);
    setParameter(index, value);
    std::string text = paramDisplay(index);
    setParameter(index, saved);
    return text;
}

void PluginInstance::setProgram(int32_t program) {
    if (program < 0 || program >= effect_->numPrograms) {
        throw HostError("program " + std::to_string(program) + " does not exist (the plug-in has " +
                        std::to_string(effect_->numPrograms) + " programs, 0 to " +
                        std::to_string(effect_->numPrograms - 1) + ")");
    }
    dispatch(vst2::kEffSetProgram, 0, program);
}

int32_t PluginInstance::program() { return static_cast<int32_t>(dispatch(vst2::kEffGetProgram)); }

void PluginInstance::setSampleRate(float rate) {
    state_.sampleRate = rate;
    dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, rate);
}

void PluginInstance::setBlockSize(int32_t frames) {
    state_.blockSize = frames;
    dispatch(vst2::kEffSetBlockSize, 0, frames);
}

void PluginInstance::resume() {
    if (resumed_) return;
    dispatch(vst2::kEffMainsChanged, 0, 1);
    resumed_ = true;
}

void PluginInstance::suspend() {
    if (!resumed_) return;
    dispatch(vst2::kEffMainsChanged, 0, 0);
    resumed_ = false;
}

void PluginInstance::processEvents(vst2::VstEvents* events) {
    dispatch(vst2::kEffProcessEvents, 0, 0, events);
}

void PluginInstance::process(float** inputs, float** outputs, int32_t frames) {
    if (effect_->processReplacing != nullptr && canReplacing()) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
        return;
    }
    if (effect_->processReplacing != nullptr && effect_->process == nullptr) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
        return;
    }
    // Accumulating process adds to the outputs: clear them first.
    for (int32_t c = 0; c < outputCount_; ++c) {
        std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
    effect_->process(effect_, inputs, outputs, frames);
}

}  // namespace cantorix::host
