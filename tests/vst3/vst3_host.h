// The VST 3 test host's support: the failure counter and check(), text helpers, the module
// loader (dlopen, ModuleEntry, GetPluginFactory, ModuleExit on Linux; LoadLibrary, InitDll,
// GetPluginFactory, ExitDll on Windows), one instance as a host holds it, the VST 2 reference
// binary, and the render scenario with its block helpers. Each group of checks lives in a file
// of its own (vst3_*_check.cpp); vst3_host.cpp runs them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "platform/vst3/vst3_abi.h"
#include "tests/common/vst2_loader.h"
#include "tests/vst3/host_objects.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vst3check {

using namespace vst3;
using namespace testhost;

// The checks that failed so far; each one printed a line.
inline int failures = 0;
inline void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        ++failures;
    }
}

inline const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

inline std::string narrow(const TChar* s, size_t size = 128) {
    std::string out;
    for (size_t i = 0; i < size && s[i] != 0; ++i) out += s[i] < 128 ? char(s[i]) : '?';
    return out;
}

inline void widen(const std::string& s, TChar* out) {
    size_t i = 0;
    for (; i < s.size() && i < 127; ++i) out[i] = static_cast<TChar>(static_cast<unsigned char>(s[i]));
    out[i] = 0;
}

// ---- Loading -------------------------------------------------------------------------------------

// The module inside a bundle folder (Contents/<arch>/<name>.<ext>), or the path itself when it
// names a file.
inline std::string modulePath(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    const size_t slash = p.find_last_of("/\\");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0) name.resize(name.size() - 5);
#ifdef _WIN32
    const std::string inside = p + "\\Contents\\x86_64-win\\" + name + ".vst3";
    const DWORD attributes = GetFileAttributesA(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return inside;
#else
    const std::string inside = p + "/Contents/x86_64-linux/" + name + ".so";
    if (FILE* f = std::fopen(inside.c_str(), "rb")) {
        std::fclose(f);
        return inside;
    }
#endif
    return p;
}

class Module {
public:
    bool load(const std::string& bundle) {
        const std::string path = modulePath(bundle);
#ifdef _WIN32
        handle_ = LoadLibraryA(path.c_str());
        if (!handle_) {
            std::fprintf(stderr, "LoadLibrary %s failed: error %lu\n", path.c_str(), GetLastError());
            return false;
        }
        auto init = reinterpret_cast<InitDllProc>(reinterpret_cast<void*>(GetProcAddress(handle_, "InitDll")));
        exit_ = reinterpret_cast<ExitDllProc>(reinterpret_cast<void*>(GetProcAddress(handle_, "ExitDll")));
        auto get = reinterpret_cast<GetFactoryProc>(
            reinterpret_cast<void*>(GetProcAddress(handle_, "GetPluginFactory")));
        if (init != nullptr && !init()) return fail("InitDll refused");
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            std::fprintf(stderr, "dlopen %s failed: %s\n", path.c_str(), dlerror());
            return false;
        }
        auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(handle_, "ModuleEntry"));
        exit_ = reinterpret_cast<ModuleExitProc>(dlsym(handle_, "ModuleExit"));
        auto get = reinterpret_cast<GetFactoryProc>(dlsym(handle_, "GetPluginFactory"));
        if (entry == nullptr || exit_ == nullptr) return fail("ModuleEntry/ModuleExit missing");
        if (!entry(handle_)) return fail("ModuleEntry refused");
#endif
        entered_ = true;
        if (get == nullptr) return fail("GetPluginFactory missing");
        factory = get();
        return factory != nullptr || fail("no factory");
    }
    ~Module() {
        if (factory != nullptr) factory->release();
        if (entered_ && exit_ != nullptr) exit_();
#ifdef _WIN32
        if (handle_) FreeLibrary(handle_);
#else
        if (handle_) dlclose(handle_);
#endif
    }
    IPluginFactory* factory = nullptr;

private:
    static bool fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        return false;
    }
#ifdef _WIN32
    HMODULE handle_ = nullptr;
    ExitDllProc exit_ = nullptr;
#else
    void* handle_ = nullptr;
    ModuleExitProc exit_ = nullptr;
#endif
    bool entered_ = false;
};

template <typename T>
inline T* query(FUnknown* object, const Uid& id) {
    void* p = nullptr;
    if (object == nullptr || object->queryInterface(asId(id), &p) != kResultOk) return nullptr;
    return static_cast<T*>(p);
}

// One plug-in instance as a host holds it: component, processor, controller.
struct Instance {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool separateController = false;
    HostApplication host;

    bool create(IPluginFactory* factory, const uint8_t* cid) {
        void* p = nullptr;
        if (factory->createInstance(reinterpret_cast<const char*>(cid), asId(iid::IComponent), &p) !=
                kResultOk ||
            p == nullptr) {
            return false;
        }
        component = static_cast<IComponent*>(p);
        if (component->initialize(&host) != kResultOk) return false;
        processor = query<IAudioProcessor>(component, iid::IAudioProcessor);
        controller = query<IEditController>(component, iid::IEditController);
        if (controller == nullptr) {
            char ccid[16] = {};
            if (component->getControllerClassId(ccid) == kResultOk &&
                factory->createInstance(ccid, asId(iid::IEditController), &p) == kResultOk && p) {
                controller = static_cast<IEditController*>(p);
                separateController = true;
                if (controller->initialize(&host) != kResultOk) return false;
            }
        }
        return processor != nullptr && controller != nullptr;
    }
    ~Instance() {
        if (processor) processor->release();
        if (controller) {
            if (separateController) controller->terminate();
            controller->release();
        }
        if (component) {
            component->terminate();
            component->release();
        }
    }
};

// ---- The VST 2 reference -------------------------------------------------------------------------

// The VST 2 binary through the shared loader; its host answers the version query only.
using vst2test::loadVst2;
inline constexpr vst2::HostCallback vst2Host = vst2test::versionHost;

struct Vst2 {
    vst2::AEffect* e = nullptr;
    intptr_t dispatch(int32_t op, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    std::string text(int32_t op, int32_t index = 0) {
        char buffer[512] = {};
        dispatch(op, index, 0, buffer);
        return buffer;
    }
};

// ---- The render scenario and processing ----------------------------------------------------------

constexpr double kRate = 44100.0;
constexpr int32_t kMaxBlock = 512;
constexpr int32_t kFrames = 88200;
constexpr int32_t kBlockSizes[] = {512, 100, 333, 1, 64, 512, 257, 7, 480};

// One timed input of the render, at an absolute frame.
struct Input {
    enum Kind { kParam,
                kCc,
                kProgram,
                kNoteOn } kind;
    int32_t frame;
    int32_t a;     // parameter ID, controller, program, or note
    double value;  // normalised value, controller value, or velocity (0..127)
    int32_t channel = 0;
    int32_t tuning = 0;  // a note's tuning in cents (the VST 2 event's detune)
};

// Automation and MIDI over the whole render (vst3_render_check.cpp).
std::vector<Input> scenario();
// A sung-like tone of `frames` at kRate: a drifting, vibrato-modulated 220 Hz.
std::vector<float> testSignal(int32_t frames);
// Prepares an instance for processing as a host does before its first block.
bool startProcessing(Instance& in, int32_t maxBlock = kMaxBlock);
void stopProcessing(Instance& in);
// One stereo block through a VST 3 processor.
void processBlock(IAudioProcessor* p, float* inL, float* inR, float* outL, float* outR,
                  int32_t frames, ParameterChanges* changes, EventList* events);
// A short render with fixed settings (no automation), to compare instances.
std::vector<float> plainRender(Instance& in, int32_t frames);
// The render scenario through the VST 2 binary at `path` and through a VST 3 instance.
bool renderVst2(const char* path, const std::vector<float>& input, std::vector<float>& left,
                std::vector<float>& right);
bool renderVst3(Instance& in, const std::vector<float>& input, std::vector<float>& left,
                std::vector<float>& right);

// ---- The groups of checks ------------------------------------------------------------------------

// Factory and class identity against the VST 2 binary; the class ID goes to `cid`
// (vst3_identity_check.cpp, with the two below).
void checkIdentity(IPluginFactory* factory, Vst2& v2, Uid& cid);
void checkInterfaces(Instance& in);
// Parameter infos, defaults and texts in both directions against the VST 2 binary.
void checkParameters(Instance& in, Vst2& v2);
// MIDI controllers mapped to hidden parameters (vst3_midi_check.cpp).
void checkMidiMapping(Instance& in);
// Calls a careless or hostile host makes (vst3_bad_input_check.cpp).
void checkBadInput(Instance& in);
// Saved records, refused records and a reopened instance (vst3_state_check.cpp).
void checkState(IPluginFactory* factory, const Uid& cid, Instance& in, int32_t count);
// The automated render through the module equals the VST 2 binary's (vst3_render_check.cpp).
void checkRender(IPluginFactory* factory, const Uid& cid, const char* vst2Path);
// Any VST 3 effect: classes, buses, parameters, state, a few blocks (vst3_probe.cpp).
int probe(const char* bundle);
#ifdef _WIN32
// The editor view in a host window against the VST 2 DLL's editor (vst3_editor_win.cpp).
int checkEditor(const char* bundle, const char* vst2Path);
#endif

// PASS or FAIL with the count, and the exit code.
inline int verdict() {
    std::printf(failures == 0 ? "PASS\n" : "FAIL: %d\n", failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace vst3check
