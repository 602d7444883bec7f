// A small CLAP host for tests: it loads a .clap module by its exported entry as a host does
// (dlopen or LoadLibrary, `clap_entry`, init with the module's path, the plug-in factory), creates
// plug-ins with a host record of its own, and gives tests event lists, streams and the host-side
// extensions (params flush requests, timers, state dirty marks) to drive and observe them.
// Built for Linux and, with the mingw compiler, for 64-bit Windows (run under Wine).
//
// Sections:
//   1. ClapModule: the loaded module and its factory
//   2. InputList / OutputList: event lists for process and flush
//   3. MemoryStream: state streams in memory, read or written in chunks
//   4. TestHost: the host record and its extensions; one plug-in instance
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clap/clap_abi.h"

namespace claptest {

// ---- 1. Module -----------------------------------------------------------------------------------

class ClapModule {
public:
    ClapModule() = default;
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    // Loads the module, finds clap_entry, checks its version and calls init. False with a
    // message in error() otherwise.
    bool load(const std::string& path);
    void unload();  // deinit, then the library is released

    const clap::PluginEntry* entry() const { return entry_; }
    const clap::PluginFactory* factory() const { return factory_; }
    const std::string& error() const { return error_; }

private:
    void* library_ = nullptr;
    const clap::PluginEntry* entry_ = nullptr;
    const clap::PluginFactory* factory_ = nullptr;
    bool initialised_ = false;
    std::string error_;
};

// ---- 2. Event lists ------------------------------------------------------------------------------

class InputList {
public:
    InputList();
    void clear() { events_.clear(); }
    // Any record; its header's size says how many bytes are copied.
    void add(const clap::EventHeader& event);
    void addParam(uint32_t time, clap::Id id, double value);
    void addMidi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port = 0);
    const clap::InputEvents* list() const { return &list_; }
    size_t size() const { return events_.size(); }

private:
    static uint32_t sizeOf(const clap::InputEvents* list);
    static const clap::EventHeader* get(const clap::InputEvents* list, uint32_t index);
    std::vector<std::vector<unsigned char>> events_;
    clap::InputEvents list_;
};

struct OutputEvent {
    uint16_t type;
    uint32_t time;
    clap::Id paramId;
    double value;       // for parameter values
    uint16_t port = 0;  // for MIDI events: the note port index and the message
    uint8_t midi[3] = {0, 0, 0};
};

class OutputList {
public:
    explicit OutputList(size_t capacity = 4096);
    const clap::OutputEvents* list() const { return &list_; }
    std::vector<OutputEvent> events;
    size_t capacity;

private:
    static bool tryPush(const clap::OutputEvents* list, const clap::EventHeader* event);
    clap::OutputEvents list_;
};

// ---- 3. Streams ----------------------------------------------------------------------------------

class MemoryStream {
public:
    explicit MemoryStream(size_t chunk = SIZE_MAX);
    const clap::OutputStream* output() { return &out_; }
    const clap::InputStream* input() {
        position_ = 0;
        return &in_;
    }
    std::vector<unsigned char> bytes;
    size_t chunk;  // the most bytes one read or write call moves

private:
    static int64_t write(const clap::OutputStream* stream, const void* buffer, uint64_t size);
    static int64_t read(const clap::InputStream* stream, void* buffer, uint64_t size);
    clap::OutputStream out_;
    clap::InputStream in_;
    size_t position_ = 0;
};

// ---- 4. Host -------------------------------------------------------------------------------------

class TestHost {
public:
    explicit TestHost(bool withTimers = true);
    ~TestHost();  // destroys the plug-in
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Creates and initialises the plug-in of `id` (the factory's first when empty).
    bool create(const ClapModule& module, const std::string& id = "");
    bool create(const clap::PluginFactory* factory, const std::string& id = "");
    void destroy();
    const clap::Plugin* plugin() const { return plugin_; }

    template <typename T>
    const T* extension(const char* id) const {
        return plugin_ != nullptr ? static_cast<const T*>(plugin_->getExtension(plugin_, id))
                                  : nullptr;
    }

    // One process call on `frames` frames of the given channels (null arrays allowed).
    clap::ProcessStatus process(float** inputs, uint32_t inChannels, float** outputs,
                                uint32_t outChannels, uint32_t frames, const InputList& in,
                                OutputList& out);

    // Fires every registered timer once (the plug-in's on_timer), as a host's timer loop does.
    void fireTimers();

    int flushRequests = 0;
    int dirtyMarks = 0;
    std::vector<clap::Id> timers;  // registered, in order
    int64_t steadyTime = 0;

private:
    static const void* getExtension(const clap::Host* host, const char* id);
    static void requestRestart(const clap::Host* host);
    static void requestProcess(const clap::Host* host);
    static void requestCallback(const clap::Host* host);
    static void paramsRescan(const clap::Host* host, uint32_t flags);
    static void paramsClear(const clap::Host* host, clap::Id id, uint32_t flags);
    static void paramsRequestFlush(const clap::Host* host);
    static void stateMarkDirty(const clap::Host* host);
    static bool timerRegister(const clap::Host* host, uint32_t periodMs, clap::Id* id);
    static bool timerUnregister(const clap::Host* host, clap::Id id);
    static TestHost* self(const clap::Host* host);

    clap::Host host_;
    bool withTimers_;
    clap::Id nextTimer_ = 7;
    const clap::Plugin* plugin_ = nullptr;
};

}  // namespace claptest
