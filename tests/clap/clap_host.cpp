#include "tests/clap/clap_host.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace claptest {

// ---- Module --------------------------------------------------------------------------------------

ClapModule::~ClapModule() { unload(); }

bool ClapModule::load(const std::string& path) {
    unload();
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error_ = "LoadLibrary " + path + " failed: error " + std::to_string(GetLastError());
        return false;
    }
    library_ = module;
    entry_ = reinterpret_cast<const clap::PluginEntry*>(
        reinterpret_cast<void*>(GetProcAddress(module, clap::kEntrySymbol)));
#else
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        error_ = std::string("dlopen failed: ") + dlerror();
        return false;
    }
    entry_ = static_cast<const clap::PluginEntry*>(dlsym(library_, clap::kEntrySymbol));
#endif
    if (entry_ == nullptr) {
        error_ = "no clap_entry in " + path;
        unload();
        return false;
    }
    if (!clap::versionCompatible(entry_->clapVersion) || entry_->init == nullptr ||
        entry_->getFactory == nullptr || entry_->deinit == nullptr) {
        error_ = "unusable clap_entry";
        unload();
        return false;
    }
    if (!entry_->init(path.c_str())) {
        error_ = "clap_entry init refused";
        unload();
        return false;
    }
    initialised_ = true;
    factory_ = static_cast<const clap::PluginFactory*>(entry_->getFactory(clap::kPluginFactoryId));
    if (factory_ == nullptr) {
        error_ = "no plug-in factory";
        unload();
        return false;
    }
    return true;
}

void ClapModule::unload() {
    if (initialised_ && entry_ != nullptr) entry_->deinit();
    initialised_ = false;
    factory_ = nullptr;
    entry_ = nullptr;
    if (library_ != nullptr) {
#ifdef _WIN32
        FreeLibrary(static_cast<HMODULE>(library_));
#else
        dlclose(library_);
#endif
    }
    library_ = nullptr;
}

// ---- Event lists ---------------------------------------------------------------------------------

InputList::InputList() : list_{this, &InputList::sizeOf, &InputList::get} {}

void InputList::add(const clap::EventHeader& event) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
    // Records are kept 8-byte aligned, as a host's are.
    std::vector<unsigned char> copy(std::max<size_t>(event.size, sizeof(clap::EventHeader)) + 8);
    std::memcpy(copy.data(), bytes, std::max<size_t>(event.size, sizeof(clap::EventHeader)));
    events_.push_back(std::move(copy));
}

void InputList::addParam(uint32_t time, clap::Id id, double value) {
    clap::EventParamValue e{};
    e.header = {sizeof e, time, clap::kCoreEventSpace, clap::kEventParamValue, 0};
    e.paramId = id;
    e.noteId = -1;
    e.portIndex = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    add(e.header);
}

void InputList::addMidi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                        uint16_t port) {
    clap::EventMidi e{};
    e.header = {sizeof e, time, clap::kCoreEventSpace, clap::kEventMidi, 0};
    e.portIndex = port;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add(e.header);
}

uint32_t InputList::sizeOf(const clap::InputEvents* list) {
    return static_cast<uint32_t>(static_cast<const InputList*>(list->ctx)->events_.size());
}

const clap::EventHeader* InputList::get(const clap::InputEvents* list, uint32_t index) {
    const auto* self = static_cast<const InputList*>(list->ctx);
    if (index >= self->events_.size()) return nullptr;
    // std::vector's storage comes from operator new: aligned for any record.
    return reinterpret_cast<const clap::EventHeader*>(self->events_[index].data());
}

OutputList::OutputList(size_t cap) : capacity(cap), list_{this, &OutputList::tryPush} {}

bool OutputList::tryPush(const clap::OutputEvents* list, const clap::EventHeader* event) {
    auto* self = static_cast<OutputList*>(list->ctx);
    if (event == nullptr || self->events.size() >= self->capacity) return false;
    OutputEvent e{event->type, event->time, clap::kInvalidId, 0.0};
    if (event->type == clap::kEventParamValue && event->size >= sizeof(clap::EventParamValue)) {
        const auto* v = reinterpret_cast<const clap::EventParamValue*>(event);
        e.paramId = v->paramId;
        e.value = v->value;
    } else if ((event->type == clap::kEventParamGestureBegin ||
                event->type == clap::kEventParamGestureEnd) &&
               event->size >= sizeof(clap::EventParamGesture)) {
        e.paramId = reinterpret_cast<const clap::EventParamGesture*>(event)->paramId;
    } else if (event->type == clap::kEventMidi && event->size >= sizeof(clap::EventMidi)) {
        const auto* m = reinterpret_cast<const clap::EventMidi*>(event);
        e.port = m->portIndex;
        for (int i = 0; i < 3; ++i) e.midi[i] = m->data[i];
    }
    self->events.push_back(e);
    return true;
}

// ---- Streams -------------------------------------------------------------------------------------

MemoryStream::MemoryStream(size_t c)
    : chunk(c), out_{this, &MemoryStream::write}, in_{this, &MemoryStream::read} {}

int64_t MemoryStream::write(const clap::OutputStream* stream, const void* buffer, uint64_t size) {
    auto* self = static_cast<MemoryStream*>(stream->ctx);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, self->chunk));
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    self->bytes.insert(self->bytes.end(), bytes, bytes + n);
    return static_cast<int64_t>(n);
}

int64_t MemoryStream::read(const clap::InputStream* stream, void* buffer, uint64_t size) {
    auto* self = static_cast<MemoryStream*>(stream->ctx);
    const size_t left = self->bytes.size() - self->position_;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(std::min<uint64_t>(size, self->chunk), left));
    if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position_, n);
    self->position_ += n;
    return static_cast<int64_t>(n);
}

// ---- Host ----------------------------------------------------------------------------------------

TestHost::TestHost(bool withTimers) : withTimers_(withTimers) {
    host_ = clap::Host{clap::kVersion,
                       this,
                       "Cantorix CLAP test host",
                       "Velmora Professional",
                       "",
                       "1.0.0",
                       &TestHost::getExtension,
                       &TestHost::requestRestart,
                       &TestHost::requestProcess,
                       &TestHost::requestCallback};
}

TestHost::~TestHost() { destroy(); }

TestHost* TestHost::self(const clap::Host* host) { return static_cast<TestHost*>(host->hostData); }

bool TestHost::create(const ClapModule& module, const std::string& id) {
    return create(module.factory(), id);
}

bool TestHost::create(const clap::PluginFactory* f, const std::string& id) {
    destroy();
    if (f == nullptr || f->getPluginCount(f) < 1) return false;
    std::string wanted = id;
    if (wanted.empty()) {
        const clap::PluginDescriptor* d = f->getPluginDescriptor(f, 0);
        if (d == nullptr || d->id == nullptr) return false;
        wanted = d->id;
    }
    plugin_ = f->createPlugin(f, &host_, wanted.c_str());
    if (plugin_ == nullptr) return false;
    if (!plugin_->init(plugin_)) {
        destroy();
        return false;
    }
    return true;
}

void TestHost::destroy() {
    if (plugin_ != nullptr) plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

clap::ProcessStatus TestHost::process(float** inputs, uint32_t inChannels, float** outputs,
                                      uint32_t outChannels, uint32_t frames, const InputList& in,
                                      OutputList& out) {
    clap::AudioBuffer inBuffer{inputs, nullptr, inChannels, 0, 0};
    clap::AudioBuffer outBuffer{outputs, nullptr, outChannels, 0, 0};
    clap::Process p{};
    p.steadyTime = steadyTime;
    p.framesCount = frames;
    p.transport = nullptr;
    p.audioInputs = &inBuffer;
    p.audioOutputs = &outBuffer;
    p.audioInputsCount = 1;
    p.audioOutputsCount = 1;
    p.inEvents = in.list();
    p.outEvents = out.list();
    steadyTime += frames;
    return plugin_->process(plugin_, &p);
}

void TestHost::fireTimers() {
    const std::vector<clap::Id> now = timers;
    const auto* t = extension<clap::PluginTimerSupport>(clap::kExtTimerSupport);
    if (t == nullptr) return;
    for (clap::Id id : now) t->onTimer(plugin_, id);
}

const void* TestHost::getExtension(const clap::Host* host, const char* id) {
    static const clap::HostParams params{&paramsRescan, &paramsClear, &paramsRequestFlush};
    static const clap::HostState state{&stateMarkDirty};
    static const clap::HostTimerSupport timers{&timerRegister, &timerUnregister};
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, clap::kExtParams) == 0) return &params;
    if (std::strcmp(id, clap::kExtState) == 0) return &state;
    if (std::strcmp(id, clap::kExtTimerSupport) == 0 && self(host)->withTimers_) return &timers;
    return nullptr;
}

void TestHost::requestRestart(const clap::Host*) {}
void TestHost::requestProcess(const clap::Host*) {}
void TestHost::requestCallback(const clap::Host*) {}
void TestHost::paramsRescan(const clap::Host*, uint32_t) {}
void TestHost::paramsClear(const clap::Host*, clap::Id, uint32_t) {}
void TestHost::paramsRequestFlush(const clap::Host* host) { ++self(host)->flushRequests; }
void TestHost::stateMarkDirty(const clap::Host* host) { ++self(host)->dirtyMarks; }

bool TestHost::timerRegister(const clap::Host* host, uint32_t periodMs, clap::Id* id) {
    if (id == nullptr || periodMs == 0) return false;
    TestHost* h = self(host);
    *id = h->nextTimer_++;
    h->timers.push_back(*id);
    return true;
}

bool TestHost::timerUnregister(const clap::Host* host, clap::Id id) {
    TestHost* h = self(host);
    auto it = std::find(h->timers.begin(), h->timers.end(), id);
    if (it == h->timers.end()) return false;
    h->timers.erase(it);
    return true;
}

}  // namespace claptest
