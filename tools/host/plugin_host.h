// Loading and driving a VST 2 plug-in binary as a host does, through the binary interface only.
//
// Sections:
//   1. HostError: every failure to load or talk to a plug-in, with a one-line message
//   2. PluginModule: the shared object and its entry point (VSTPluginMain, then main)
//   3. PluginInstance: one effect created by the entry point, its host callback, the calls a
//      host makes (open, rate, block size, resume, events + processReplacing, suspend, close)
//      and bounded reads of the plug-in's texts
//
// Threads: a PluginInstance is driven from one thread at a time; the host callback, which a
// plug-in may call from any thread, only reads and writes the atomic HostState.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/vst2/vst2_abi.h"

namespace cantorix::host {

// ---- 1. Errors -----------------------------------------------------------------------------------

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The version this host reports to a plug-in's version query.
constexpr intptr_t kHostVstVersion = 2400;

// ---- 2. The module -------------------------------------------------------------------------------

class PluginModule {
public:
    // Loads the shared object at `path` and finds its entry point. Throws HostError naming the
    // problem: a missing or unloadable file, or no VSTPluginMain / main export.
    static std::unique_ptr<PluginModule> load(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& path() const { return path_; }
    vst2::EntryProc entry() const { return entry_; }
    const char* entryName() const { return entryName_; }
    // Any other exported symbol, or null (tests use it to read a fixture's records).
    void* symbol(const char* name) const;

private:
    PluginModule(std::string path, void* handle, vst2::EntryProc entry, const char* entryName)
        : path_(std::move(path)), handle_(handle), entry_(entry), entryName_(entryName) {}
    std::string path_;
    void* handle_ = nullptr;
    vst2::EntryProc entry_ = nullptr;
    const char* entryName_ = "";
};

// ---- 3. The instance -----------------------------------------------------------------------------

// What a plug-in learns from and tells the host while it runs. A plug-in may call back from
// threads of its own, so every field is atomic.
struct HostState {
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<int32_t> blockSize{1024};
    std::atomic<bool> wantsMidi{false};   // the plug-in asked for MIDI (host opcode 6)
    std::atomic<int64_t> automations{0};  // automate calls received (host opcode 0)
};

class PluginInstance {
public:
    // Calls the module's entry with this host's callback and checks the record it returns.
    // Throws HostError when the entry refuses (returns null) or the record's magic is wrong.
    // Then sends open; the destructor sends suspend (when resumed) and close.
    static std::unique_ptr<PluginInstance> create(const PluginModule& module);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vst2::AEffect* effect() const { return effect_; }
    const HostState& state() const { return state_; }
    // The module the instance was made from (it outlives its instances).
    const PluginModule& module() const { return *module_; }

    int32_t numParams() const { return effect_->numParams; }
    int32_t numPrograms() const { return effect_->numPrograms; }
    int32_t numInputs() const { return effect_->numInputs; }
    int32_t numOutputs() const { return effect_->numOutputs; }
    int32_t flags() const { return effect_->flags; }
    bool canReplacing() const { return (effect_->flags & vst2::kEffectFlagCanReplacing) != 0; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    // Texts, read into buffers larger than the interface's sizes and always terminated.
    std::string effectName();
    std::string vendorString();
    std::string productString();
    std::string paramName(int32_t index);
    std::string paramLabel(int32_t index);
    std::string paramDisplay(int32_t index);
    std::string programName(int32_t index);  // by index; falls back to the current program's name
    std::string currentProgramName();

    int32_t vendorVersion();
    int32_t vstVersion();
    int32_t category();
    int32_t canDo(const std::string& what);  // 1 yes, -1 no, 0 don't know
    bool pinProperties(bool input, int32_t index, vst2::VstPinProperties& out);

    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    // Display of parameter `index` at `value`, restoring its value afterwards.
    std::string displayAt(int32_t index, float value);

    // Program number, checked against numPrograms (throws HostError outside it).
    void setProgram(int32_t program);
    int32_t program();

    void setSampleRate(float rate);
    void setBlockSize(int32_t frames);
    void resume();
    void suspend();
    bool resumed() const { return resumed_; }

    // One block: the events (when any) first, then processReplacing (or the accumulating
    // process into cleared outputs when the plug-in cannot replace).
    void processEvents(vst2::VstEvents* events);
    void process(float** inputs, float** outputs, int32_t frames);

    // The host callback; public so that tests can answer on behalf of a host.
    static intptr_t VST2_CALL hostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);

private:
    PluginInstance() = default;
    std::string readText(int32_t opcode, int32_t index, intptr_t value = 0);

    vst2::AEffect* effect_ = nullptr;
    const PluginModule* module_ = nullptr;
    HostState state_;
    bool resumed_ = false;
    int32_t outputCount_ = 0;
};

}  // namespace cantorix::host
