// A small VST 3 host for the tests. It loads a bundle's module by its entry points as hosts do
// (dlopen, ModuleEntry, GetPluginFactory, ModuleExit on Linux; LoadLibrary, InitDll,
// GetPluginFactory, ExitDll on Windows) and speaks only the binary interface to it. The same
// source is built for Linux and, with mingw, for 64-bit Windows (run under Wine).
//
//   vst3_host check BUNDLE VST2_PLUGIN   Cantorix: identity, parameters and texts against the
//                                        VST 2 binary, MIDI mapping, state, bad input, and a
//                                        render with automation and MIDI that must equal the
//                                        VST 2 binary's render sample for sample
//   vst3_host probe BUNDLE               any VST 3 effect: classes, buses, parameters, state,
//                                        a few processed blocks (to show the host itself right)
//   vst3_host editor BUNDLE VST2_DLL     (Windows) the editor view in a window of the host,
//                                        idled only by its own window timer while the host runs
//                                        its message loop, pixel for pixel the VST 2 DLL's editor
//                                        with the same values, before and after a host change
//
// Exit 0 when every check passed; each failed check prints one line.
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
#include "tests/vst3/host_objects.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/common/win32_host_window.h"
#else
#include <dlfcn.h>
#endif

using namespace vst3;
using namespace testhost;

namespace {

int failures = 0;
void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        ++failures;
    }
}

const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

std::string narrow(const TChar* s, size_t size = 128) {
    std::string out;
    for (size_t i = 0; i < size && s[i] != 0; ++i) out += s[i] < 128 ? char(s[i]) : '?';
    return out;
}

void widen(const std::string& s, TChar* out) {
    size_t i = 0;
    for (; i < s.size() && i < 127; ++i) out[i] = static_cast<TChar>(static_cast<unsigned char>(s[i]));
    out[i] = 0;
}

// ---- Loading -------------------------------------------------------------------------------------

// The module inside a bundle folder (Contents/<arch>/<name>.<ext>), or the path itself when it
// names a file.
std::string modulePath(const std::string& path) {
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
T* query(FUnknown* object, const Uid& id) {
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

intptr_t VST2_CALL vst2Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::kHostVersion ? 2400 : 0;
}

vst2::EntryProc loadVst2(const char* path) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path);
    if (!module) return nullptr;
    return reinterpret_cast<vst2::EntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "main")));
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    void* entry = dlsym(module, "VSTPluginMain");
    if (!entry) entry = dlsym(module, "main");
    return reinterpret_cast<vst2::EntryProc>(entry);
#endif
}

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

// ---- The render scenario -------------------------------------------------------------------------

constexpr double kRate = 44100.0;
constexpr int32_t kMaxBlock = 512;
constexpr int32_t kFrames = 88200;
const int32_t kBlockSizes[] = {512, 100, 333, 1, 64, 512, 257, 7, 480};

// One timed input of the render, at an absolute frame.
struct Input {
    enum Kind { kParam, kCc, kProgram, kNoteOn } kind;
    int32_t frame;
    int32_t a;     // parameter ID, controller, program, or note
    double value;  // normalised value, controller value, or velocity (0..127)
    int32_t channel = 0;
    int32_t tuning = 0;  // a note's tuning in cents (the VST 2 event's detune)
};

// Automation and MIDI over the whole render: scale, key and ratio changes, MIDI notes in the
// MIDI EFFECT scale (two of them tuned), modulation wheel, program changes, CC 126; a few that
// the plug-in must ignore (a NaN point, an ID out of range, a note on another channel). Frames
// rising.
std::vector<Input> scenario() {
    return {
        {Input::kParam, 5000, 0, 0.6},
        {Input::kParam, 12000, 5, 4.0 / 15.0},      // Scale#1 MAJOR
        {Input::kParam, 20003, 7, 2.0 / 11.0},      // Key D
        {Input::kParam, 21000, 1, std::nan("")},    // ignored
        {Input::kParam, 21010, 500, 0.5},           // ignored
        {Input::kParam, 25000, 0, 0.3},
        {Input::kParam, 25100, 0, 0.8},             // two in one block
        {Input::kCc, 30000, 1, 90},                 // modulation wheel: Ratio
        {Input::kProgram, 40000, 1, 0},             // slot #2
        {Input::kProgram, 47000, 0, 0},             // slot #1
        {Input::kParam, 52000, 5, 0.0},             // Scale#1 MIDI EFFECT
        {Input::kNoteOn, 53001, 64, 100, 0, 25},   // tuned 25 cents up
        {Input::kNoteOn, 60000, 60, 80, 0, -30},
        {Input::kCc, 70000, 126, 0},
        {Input::kNoteOn, 75000, 67, 127},
        {Input::kCc, 80000, 1, 20},
        {Input::kNoteOn, 82000, 62, 100, 1},        // channel 2: ignored
        {Input::kNoteOn, 84000, 69, 100},
    };
}

std::vector<float> testSignal(int32_t frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int32_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        double lfo = t * 5.0;
        lfo = lfo - double(int64_t(lfo));
        lfo = lfo < 0.5 ? 4.0 * lfo - 1.0 : 3.0 - 4.0 * lfo;
        const double drift = t < 1.0 ? t : 2.0 - t;
        const double freq = 220.0 * (1.0 + 0.03 * drift + 0.006 * lfo);
        phase += freq / kRate;
        phase -= double(int64_t(phase));
        const double p = 2.0 * phase - 1.0;
        x[static_cast<size_t>(i)] = static_cast<float>(0.4 * (1.0 - p * p) * (p < 0 ? -1.0 : 1.0));
    }
    return x;
}

// The VST 2 binary, driven as a sample-accurate VST 2 host drives it: each block is cut at its
// parameter changes (applied with setParameter between the pieces), and each piece gets its
// MIDI events with offsets from the piece's start.
bool renderVst2(const char* path, const std::vector<float>& input, std::vector<float>& left,
                std::vector<float>& right) {
    vst2::EntryProc entry = loadVst2(path);
    if (entry == nullptr) return false;
    Vst2 fx;
    fx.e = entry(vst2Host);
    if (fx.e == nullptr) return false;
    fx.dispatch(vst2::kEffOpen);
    fx.dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, float(kRate));
    fx.dispatch(vst2::kEffSetBlockSize, 0, kMaxBlock);
    fx.dispatch(vst2::kEffMainsChanged, 0, 1);
    const std::vector<Input> inputs = scenario();
    left.assign(input.size(), 0.0f);
    right.assign(input.size(), 0.0f);
    size_t next = 0;
    int32_t pos = 0;
    for (size_t b = 0; pos < int32_t(input.size()); ++b) {
        const int32_t frames = std::min<int32_t>(kBlockSizes[b % 9], int32_t(input.size()) - pos);
        const int32_t end = pos + frames;
        int32_t cur = pos;
        while (cur < end) {
            // The piece runs to the next parameter change inside the block (or its end).
            int32_t cut = end;
            for (size_t k = next; k < inputs.size() && inputs[k].frame < end; ++k) {
                if (inputs[k].kind == Input::kParam && inputs[k].frame > cur &&
                    inputs[k].a < fx.e->numParams && std::isfinite(inputs[k].value)) {
                    cut = inputs[k].frame;
                    break;
                }
            }
            std::vector<vst2::VstMidiEvent> midi;
            for (; next < inputs.size() && inputs[next].frame < cut; ++next) {
                const Input& in = inputs[next];
                if (in.kind == Input::kParam) {
                    if (in.a < fx.e->numParams && std::isfinite(in.value))
                        fx.e->setParameter(fx.e, in.a, float(in.value));
                    continue;
                }
                vst2::VstMidiEvent m{};
                m.type = vst2::kEventTypeMidi;
                m.byteSize = sizeof m;
                m.deltaFrames = in.frame - cur;
                const auto ch = static_cast<char>(in.channel);
                if (in.kind == Input::kCc) {
                    m.midiData[0] = char(0xB0 | ch), m.midiData[1] = char(in.a), m.midiData[2] = char(in.value);
                } else if (in.kind == Input::kProgram) {
                    m.midiData[0] = char(0xC0 | ch), m.midiData[1] = char(in.a);
                } else {
                    m.midiData[0] = char(0x90 | ch), m.midiData[1] = char(in.a), m.midiData[2] = char(in.value);
                    m.detune = static_cast<signed char>(in.tuning);
                }
                midi.push_back(m);
            }
            std::vector<unsigned char> list(sizeof(vst2::VstEvents) + sizeof(void*) * (midi.size() + 2));
            auto* events = reinterpret_cast<vst2::VstEvents*>(list.data());
            events->numEvents = static_cast<int32_t>(midi.size());
            for (size_t k = 0; k < midi.size(); ++k)
                events->events[k] = reinterpret_cast<vst2::VstEvent*>(&midi[k]);
            if (!midi.empty()) fx.dispatch(vst2::kEffProcessEvents, 0, 0, events);
            float* ins[2] = {const_cast<float*>(&input[size_t(cur)]), const_cast<float*>(&input[size_t(cur)])};
            float* outs[2] = {&left[size_t(cur)], &right[size_t(cur)]};
            fx.e->processReplacing(fx.e, ins, outs, cut - cur);
            cur = cut;
        }
        pos = end;
    }
    fx.dispatch(vst2::kEffMainsChanged, 0, 0);
    fx.dispatch(vst2::kEffClose);
    return true;
}

// Prepares an instance for processing as a host does before its first block.
bool startProcessing(Instance& in, int32_t maxBlock = kMaxBlock) {
    SpeakerArrangement stereo[1] = {kArrStereo};
    SpeakerArrangement stereoOut[1] = {kArrStereo};
    in.processor->setBusArrangements(stereo, 1, stereoOut, 1);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, kRate};
    if (in.processor->setupProcessing(setup) != kResultOk) return false;
    in.component->activateBus(kAudio, kInput, 0, 1);
    in.component->activateBus(kAudio, kOutput, 0, 1);
    if (in.component->setActive(1) != kResultOk) return false;
    in.processor->setProcessing(1);
    return true;
}

void stopProcessing(Instance& in) {
    in.processor->setProcessing(0);
    in.component->setActive(0);
}

// One block through a VST 3 processor.
void processBlock(IAudioProcessor* p, float* inL, float* inR, float* outL, float* outR,
                  int32_t frames, ParameterChanges* changes, EventList* events) {
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    AudioBusBuffers inBus{};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = ins;
    AudioBusBuffers outBus{};
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outs;
    ProcessData d{};
    d.processMode = kRealtime;
    d.symbolicSampleSize = kSample32;
    d.numSamples = frames;
    d.numInputs = 1;
    d.numOutputs = 1;
    d.inputs = &inBus;
    d.outputs = &outBus;
    ParameterChanges outChanges;
    d.inputParameterChanges = changes;
    d.outputParameterChanges = &outChanges;
    d.inputEvents = events;
    p->process(d);
}

// The scenario through the VST 3 instance: parameter changes as points of their queues, MIDI
// controllers and program changes through the plug-in's MIDI mapping, notes as events.
bool renderVst3(Instance& in, const std::vector<float>& input, std::vector<float>& left,
                std::vector<float>& right) {
    if (!startProcessing(in)) return false;
    IMidiMapping* mapping = query<IMidiMapping>(in.component, iid::IMidiMapping);
    if (mapping == nullptr) return false;
    const std::vector<Input> inputs = scenario();
    left.assign(input.size(), 0.0f);
    right.assign(input.size(), 0.0f);
    ParameterChanges changes;
    EventList events;
    std::vector<float> scratch(input);
    size_t next = 0;
    int32_t pos = 0;
    bool ok = true;
    for (size_t b = 0; pos < int32_t(input.size()); ++b) {
        const int32_t frames = std::min<int32_t>(kBlockSizes[b % 9], int32_t(input.size()) - pos);
        changes.clear();
        events.events.clear();
        for (; next < inputs.size() && inputs[next].frame < pos + frames; ++next) {
            const Input& x = inputs[next];
            const int32_t offset = x.frame - pos;
            if (x.kind == Input::kParam) {
                changes.add(static_cast<ParamID>(x.a), offset, x.value);
            } else if (x.kind == Input::kNoteOn) {
                Event e{};
                e.busIndex = 0;
                e.sampleOffset = offset;
                e.type = kNoteOnEvent;
                e.noteOn = NoteOnEvent{int16_t(x.channel), int16_t(x.a), float(x.tuning), float(x.value / 127.0), 0, -1};
                events.events.push_back(e);
            } else {
                const int16_t ctrl = x.kind == Input::kCc ? int16_t(x.a) : int16_t(kCtrlProgramChange);
                ParamID id = 0;
                ok = ok && mapping->getMidiControllerAssignment(0, int16_t(x.channel), ctrl, id) == kResultOk;
                changes.add(id, offset, (x.kind == Input::kCc ? x.value : x.a) / 127.0);
            }
        }
        processBlock(in.processor, &scratch[size_t(pos)], &scratch[size_t(pos)], &left[size_t(pos)],
                     &right[size_t(pos)], frames, &changes, &events);
        pos += frames;
    }
    mapping->release();
    stopProcessing(in);
    return ok;
}

// A short render with fixed settings (no automation), to compare instances.
std::vector<float> plainRender(Instance& in, int32_t frames) {
    std::vector<float> input = testSignal(frames), out(size_t(frames) * 2);
    startProcessing(in);
    for (int32_t pos = 0; pos < frames; pos += kMaxBlock) {
        const int32_t n = std::min(kMaxBlock, frames - pos);
        processBlock(in.processor, &input[size_t(pos)], &input[size_t(pos)], &out[size_t(pos)],
                     &out[size_t(frames + pos)], n, nullptr, nullptr);
    }
    stopProcessing(in);
    return out;
}

// ---- Checks of Cantorix --------------------------------------------------------------------------

// The class ID by the format's rule for VST 2 compatible plug-ins, worked from its hex text.
Uid expectedClassId(uint32_t uniqueId, const char* name) {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%06X%08X", ('V' << 16) | ('S' << 8) | 'T', uniqueId);
    std::string text = hex;
    for (int i = 0; i < 9; ++i) {
        const size_t len = std::strlen(name);
        const int c = i < int(len) ? std::tolower(static_cast<unsigned char>(name[i])) : 0;
        std::snprintf(hex, sizeof hex, "%02X", c);
        text += hex;
    }
    uint32_t l[4];
    for (int k = 0; k < 4; ++k) l[k] = uint32_t(std::strtoul(text.substr(size_t(k) * 8, 8).c_str(), nullptr, 16));
    return makeUid(l[0], l[1], l[2], l[3]);
}

void checkIdentity(IPluginFactory* factory, Vst2& v2, Uid& cid) {
    PFactoryInfo fi{};
    check(factory->getFactoryInfo(&fi) == kResultOk, "factory info");
    check(std::string(fi.vendor) == v2.text(vst2::kEffGetVendorString), "factory vendor = VST 2 vendor");
    check(factory->countClasses() == 1, "one class");
    PClassInfo ci{};
    check(factory->getClassInfo(0, &ci) == kResultOk, "class info");
    check(factory->getClassInfo(1, &ci) != kResultOk && factory->getClassInfo(-1, &ci) != kResultOk,
          "class info out of range refused");
    factory->getClassInfo(0, &ci);
    check(std::string(ci.category) == kAudioEffectClass, "category Audio Module Class");
    check(std::string(ci.name) == v2.text(vst2::kEffGetEffectName), "class name = VST 2 effect name");
    const Uid expected = expectedClassId(uint32_t(v2.e->uniqueID), v2.text(vst2::kEffGetEffectName).c_str());
    check(std::memcmp(ci.cid, expected.bytes, 16) == 0, "class ID by the VST 2 compatible rule");
    std::memcpy(cid.bytes, ci.cid, 16);
    std::printf("class ID:");
    for (uint8_t b : expected.bytes) std::printf(" %02X", b);
    std::printf("\n");

    IPluginFactory2* f2 = query<IPluginFactory2>(factory, iid::IPluginFactory2);
    check(f2 != nullptr, "IPluginFactory2");
    if (f2 != nullptr) {
        PClassInfo2 c2{};
        check(f2->getClassInfo2(0, &c2) == kResultOk, "class info 2");
        check(std::string(c2.vendor) == v2.text(vst2::kEffGetVendorString), "class vendor");
        check(std::string(c2.version) == std::to_string(v2.dispatch(vst2::kEffGetVendorVersion)),
              "class version = VST 2 vendor version");
        check(v2.dispatch(vst2::kEffGetPlugCategory) == 1 && std::string(c2.subCategories) == "Fx",
              "category: a VST 2 effect is Fx");
        f2->release();
    }
    void* p = reinterpret_cast<void*>(1);
    const Uid wrong = makeUid(1, 2, 3, 4);
    check(factory->createInstance(asId(wrong), asId(iid::IComponent), &p) != kResultOk && p == nullptr,
          "another class ID creates nothing");
    check(factory->createInstance(asId(expected), asId(iid::IComponent), nullptr) != kResultOk,
          "null result pointer refused");
    check(factory->createInstance(asId(expected), asId(wrong), &p) != kResultOk && p == nullptr,
          "unknown interface creates nothing");
}

void checkInterfaces(Instance& in) {
    void* p = reinterpret_cast<void*>(1);
    check(in.component->queryInterface(nullptr, &p) == kNoInterface && p == nullptr, "null iid");
    check(in.component->queryInterface(asId(iid::IComponent), nullptr) == kInvalidArgument, "null obj");
    const Uid unknown = makeUid(0xDEADBEEF, 1, 2, 3);
    p = reinterpret_cast<void*>(1);
    check(in.component->queryInterface(asId(unknown), &p) == kNoInterface && p == nullptr, "unknown iid");
    for (const Uid* id : {&iid::FUnknown, &iid::IPluginBase, &iid::IComponent, &iid::IAudioProcessor,
                          &iid::IEditController, &iid::IMidiMapping}) {
        FUnknown* u = query<FUnknown>(in.component, *id);
        check(u != nullptr, "interface answered");
        if (u) u->release();
    }
    check(query<FUnknown>(in.component, iid::IPlugView) == nullptr, "the component is no view");
}

void checkParameters(Instance& in, Vst2& v2) {
    IEditController* c = in.controller;
    const int32_t count = c->getParameterCount();
    int32_t visible = 0;
    for (int32_t i = 0; i < count; ++i) {
        ParameterInfo info{};
        check(c->getParameterInfo(i, info) == kResultOk, "parameter info " + std::to_string(i));
        if (info.flags & ParameterInfo::kIsHidden) {
            check(!(info.flags & ParameterInfo::kCanAutomate), "hidden MIDI parameters not automatable");
            continue;
        }
        const int32_t index = visible++;
        check(info.id == ParamID(index), "visible parameter IDs are the VST 2 indices");
        check(narrow(info.title) == v2.text(vst2::kEffGetParamName, index), "name of " + std::to_string(index));
        check(narrow(info.units) == v2.text(vst2::kEffGetParamLabel, index), "unit of " + std::to_string(index));
        check(info.flags & ParameterInfo::kCanAutomate, "automatable " + std::to_string(index));
        // The defaults are the VST 2 binary's.
        check(float(info.defaultNormalizedValue) == v2.e->getParameter(v2.e, index),
              "default of " + std::to_string(index));
        // Texts in both directions, against the VST 2 binary's display of the same value; a
        // stepped row shows as many distinct texts as its step count says.
        std::vector<std::string> seen;
        const int32_t probes = info.stepCount > 0 && info.stepCount <= 16 ? info.stepCount : 8;
        for (int32_t k = 0; k <= probes; ++k) {
            const double v = double(float(double(k) / probes));
            TChar text[128];
            check(c->getParamStringByValue(info.id, v, text) == kResultOk, "text of value");
            v2.e->setParameter(v2.e, index, float(v));
            check(narrow(text) == v2.text(vst2::kEffGetParamDisplay, index),
                  "display of " + std::to_string(index) + " at " + std::to_string(v) + ": " + narrow(text) +
                      " vs " + v2.text(vst2::kEffGetParamDisplay, index));
            ParamValue back = -1.0;
            check(c->getParamValueByString(info.id, text, back) == kResultOk, "value of text " + narrow(text));
            TChar again[128];
            c->getParamStringByValue(info.id, back, again);
            check(narrow(again) == narrow(text), "text round trip " + narrow(text));
            if (std::find(seen.begin(), seen.end(), narrow(text)) == seen.end()) seen.push_back(narrow(text));
        }
        if (info.stepCount > 0 && info.stepCount <= 16)
            check(int32_t(seen.size()) == info.stepCount + 1, "step count of " + std::to_string(index));
        v2.e->setParameter(v2.e, index, float(info.defaultNormalizedValue));
    }
    check(visible == v2.e->numParams, "as many visible parameters as the VST 2 binary has");
    TChar junk[128];
    widen("no such value", junk);
    ParamValue v = 0.25;
    check(c->getParamValueByString(5, junk, v) == kResultFalse && v == 0.25, "unknown text refused");
}

void checkBadInput(Instance& in) {
    IEditController* c = in.controller;
    IAudioProcessor* p = in.processor;
    const ParamID none = 9999;
    TChar text[128];
    ParamValue v = 0.0;
    ParameterInfo info{};
    check(c->getParameterInfo(-1, info) == kInvalidArgument && c->getParameterInfo(c->getParameterCount(), info) == kInvalidArgument,
          "parameter info out of range");
    check(c->getParamNormalized(none) == 0.0, "value of an unknown ID");
    check(c->setParamNormalized(none, 0.5) == kInvalidArgument, "set of an unknown ID");
    check(c->getParamStringByValue(none, 0.5, text) == kInvalidArgument, "text of an unknown ID");
    check(c->getParamValueByString(none, text, v) == kInvalidArgument, "value of text of an unknown ID");
    check(c->getParamStringByValue(0, 0.5, nullptr) == kInvalidArgument, "null text buffer");
    check(c->getParamValueByString(0, nullptr, v) == kInvalidArgument, "null text");
    c->setParamNormalized(0, 0.25);
    const double before = c->getParamNormalized(0);
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        check(c->setParamNormalized(0, bad) == kInvalidArgument, "non-finite value refused");
        check(c->getParamStringByValue(0, bad, text) == kInvalidArgument, "text of a non-finite value");
    }
    check(c->getParamNormalized(0) == before, "non-finite values change nothing");
    c->setParamNormalized(0, 7.0);
    check(c->getParamNormalized(0) == 1.0, "values above 1 clamp");
    c->setParamNormalized(0, before);
    check(std::isfinite(c->normalizedParamToPlain(0, std::nan(""))) && c->normalizedParamToPlain(none, 0.5) == 0.0,
          "plain value of bad input");

    // Bus arrangements other than stereo in, stereo out are refused and change nothing.
    SpeakerArrangement mono[2] = {kArrMono, kArrMono}, stereo[2] = {kArrStereo, kArrStereo};
    SpeakerArrangement surround[1] = {0x3F};
    struct Case { SpeakerArrangement* in; int32_t nIn; SpeakerArrangement* out; int32_t nOut; };
    const Case cases[] = {{mono, 1, mono, 1}, {stereo, 1, mono, 1}, {mono, 1, stereo, 1},
                          {surround, 1, surround, 1}, {stereo, 0, stereo, 0}, {stereo, 2, stereo, 1},
                          {nullptr, 1, stereo, 1}, {stereo, 1, nullptr, 1}, {stereo, -1, stereo, 1}};
    for (const Case& k : cases) {
        check(p->setBusArrangements(k.in, k.nIn, k.out, k.nOut) == kResultFalse, "arrangement refused");
        SpeakerArrangement a = 0, b = 0;
        check(p->getBusArrangement(kInput, 0, a) == kResultOk && a == kArrStereo &&
                  p->getBusArrangement(kOutput, 0, b) == kResultOk && b == kArrStereo,
              "arrangement kept");
    }
    SpeakerArrangement a = 0;
    check(p->getBusArrangement(kInput, 1, a) != kResultOk && p->getBusArrangement(7, 0, a) != kResultOk,
          "arrangement of a bus that is not there");
    check(p->setBusArrangements(stereo, 1, stereo, 1) == kResultOk, "stereo accepted");
    check(p->canProcessSampleSize(kSample64) == kResultFalse && p->canProcessSampleSize(kSample32) == kResultTrue,
          "32-bit samples only");
    BusInfo bus{};
    check(in.component->getBusInfo(kAudio, kInput, 1, bus) == kInvalidArgument &&
              in.component->getBusInfo(kEvent, kOutput, 1, bus) == kInvalidArgument &&
              in.component->getBusInfo(9, kInput, 0, bus) == kInvalidArgument,
          "bus info out of range");
    check(in.component->getBusCount(kAudio, kInput) == 1 && in.component->getBusCount(kEvent, kInput) == 1 &&
              in.component->getBusCount(kEvent, kOutput) == 1,
          "bus counts");
    ProcessSetup badSetup{kRealtime, kSample32, 0, kRate};
    check(p->setupProcessing(badSetup) != kResultOk, "block size 0 refused");
    badSetup = ProcessSetup{kRealtime, kSample32, 256, std::nan("")};
    check(p->setupProcessing(badSetup) != kResultOk, "NaN rate refused");
    badSetup = ProcessSetup{kRealtime, kSample64, 256, kRate};
    check(p->setupProcessing(badSetup) != kResultOk, "64-bit setup refused");
    // A host announcing blocks of two billion frames: accepted, and costs no such allocation
    // (the sanitizer build's allocator would refuse it).
    ProcessSetup hugeSetup{kRealtime, kSample32, 0x7FFFFFFF, kRate};
    check(p->setupProcessing(hugeSetup) == kResultOk, "huge announced block accepted");

    // Processing with what a careless host sends.
    startProcessing(in, 256);
    ProcessData d{};
    d.symbolicSampleSize = kSample32;
    d.numSamples = 256;
    check(p->process(d) == kResultOk, "no buses at all");
    AudioBusBuffers nullBus{};
    nullBus.numChannels = 2;
    d.numInputs = d.numOutputs = 1;
    d.inputs = d.outputs = &nullBus;
    check(p->process(d) == kResultOk, "buses with null channel arrays");
    float* nullChannels[2] = {nullptr, nullptr};
    AudioBusBuffers nulls{};
    nulls.numChannels = 2;
    nulls.channelBuffers32 = nullChannels;
    d.inputs = d.outputs = &nulls;
    check(p->process(d) == kResultOk, "null channels");
    d.numSamples = -5;
    check(p->process(d) == kResultOk, "negative frame count");
    ParameterChanges changes;
    changes.add(0, 0, 0.75);
    changes.add(0, 1000000, 0.5);   // past the block
    changes.add(none, 0, 0.5);      // unknown ID
    changes.add(2, -20, std::nan(""));
    d.numSamples = 0;
    d.inputParameterChanges = &changes;
    check(p->process(d) == kResultOk && c->getParamNormalized(0) == 0.5, "0 frames applies changes");
    d.inputParameterChanges = nullptr;
    EventList events;
    Event e{};
    e.type = kNoteOnEvent;
    e.sampleOffset = -100;
    e.noteOn = NoteOnEvent{-3, 500, 0.0f, std::nanf(""), 0, 0};
    events.events.push_back(e);
    e.noteOn = NoteOnEvent{0, 60, 0.0f, 0.5f, 0, 0};
    e.sampleOffset = 1 << 30;
    events.events.push_back(e);
    e.type = 999;
    events.events.push_back(e);
    d.inputEvents = &events;
    const int32_t huge = 70000;  // far above the setup's largest block
    std::vector<float> l(huge, 0.1f), r(huge, 0.1f);
    float* chans[2] = {l.data(), r.data()};
    AudioBusBuffers big{};
    big.numChannels = 2;
    big.channelBuffers32 = chans;
    d.inputs = d.outputs = &big;
    d.numSamples = huge;
    check(p->process(d) == kResultOk, "huge block with odd events");
    bool finite = true;
    for (int32_t i = 0; i < huge; ++i) finite = finite && std::isfinite(l[size_t(i)]) && std::isfinite(r[size_t(i)]);
    check(finite, "huge block output finite");
    AudioBusBuffers one{};
    one.numChannels = 1;
    one.channelBuffers32 = chans;
    d.inputs = d.outputs = &one;
    d.numSamples = 64;
    check(p->process(d) == kResultOk, "one-channel buses");
    stopProcessing(in);
    c->setParamNormalized(0, before);
}

std::vector<uint8_t> saveState(IComponent* component) {
    MemoryStream s;
    check(component->getState(&s) == kResultOk, "getState");
    return s.data;
}

std::vector<double> values(IEditController* c, int32_t count) {
    std::vector<double> v;
    for (int32_t i = 0; i < count; ++i) v.push_back(c->getParamNormalized(ParamID(i)));
    return v;
}

void checkState(IPluginFactory* factory, const Uid& cid, Instance& in, int32_t count) {
    // Some values away from the defaults, saved.
    in.controller->setParamNormalized(0, 0.37);
    in.controller->setParamNormalized(5, 6.0 / 15.0);
    in.controller->setParamNormalized(7, 5.0 / 11.0);
    in.controller->setParamNormalized(12, 1.0);
    const std::vector<uint8_t> saved = saveState(in.component);
    const std::vector<double> savedValues = values(in.controller, count);

    // Refused records leave the values as they are: every shorter stream, every one-byte
    // change, a later version with a right checksum, and a stream read in small pieces.
    in.controller->setParamNormalized(0, 0.9);
    const std::vector<double> current = values(in.controller, count);
    for (size_t n = 0; n < saved.size(); ++n) {
        MemoryStream s(std::vector<uint8_t>(saved.begin(), saved.begin() + long(n)));
        check(in.component->setState(&s) == kResultFalse, "short stream of " + std::to_string(n) + " bytes refused");
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        std::vector<uint8_t> damaged = saved;
        damaged[i] ^= 0x10;
        MemoryStream s(damaged);
        check(in.component->setState(&s) == kResultFalse, "damaged byte " + std::to_string(i) + " refused");
    }
    {
        std::vector<uint8_t> later = saved;
        later[4] = 2;
        uint32_t h = 2166136261u;
        for (size_t i = 0; i + 4 < later.size(); ++i) h = (h ^ later[i]) * 16777619u;
        for (int k = 0; k < 4; ++k) later[later.size() - 4 + size_t(k)] = uint8_t(h >> (8 * k));
        MemoryStream s(later);
        check(in.component->setState(&s) == kResultFalse, "later version refused");
    }
    check(in.component->setState(nullptr) != kResultOk, "null stream refused");
    check(values(in.controller, count) == current, "refused records change nothing");

    MemoryStream pieces(saved);
    pieces.readLimit = 3;
    check(in.component->setState(&pieces) == kResultOk, "a stream read in pieces");
    check(values(in.controller, count) == savedValues, "restored values");

    // A new instance restored from the record (a reopened project) sounds like the original.
    Instance reopened;
    check(reopened.create(factory, cid.bytes), "second instance");
    MemoryStream s(saved);
    check(reopened.component->setState(&s) == kResultOk, "setState on a new instance");
    MemoryStream again(saved);
    check(reopened.controller->setComponentState(&again) == kResultOk, "setComponentState");
    check(values(reopened.controller, count) == savedValues, "reopened values");
    check(plainRender(reopened, 20000) == plainRender(in, 20000), "reopened instance sounds the same");
}

void checkMidiMapping(Instance& in) {
    IMidiMapping* m = query<IMidiMapping>(in.component, iid::IMidiMapping);
    check(m != nullptr, "IMidiMapping");
    if (m == nullptr) return;
    std::vector<ParamID> ids;
    for (int16_t ch = 0; ch < 16; ++ch) {
        for (int16_t ctrl : {int16_t(1), int16_t(126), int16_t(kCtrlProgramChange)}) {
            ParamID id = 0;
            check(m->getMidiControllerAssignment(0, ch, ctrl, id) == kResultOk, "mapped controller");
            check(id >= 35, "mapped to a hidden parameter");
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    check(std::unique(ids.begin(), ids.end()) == ids.end(), "one parameter per controller and channel");
    ParamID id = 77;
    for (int16_t ctrl : {int16_t(0), int16_t(7), int16_t(64), int16_t(kPitchBend), int16_t(-1), int16_t(500)})
        check(m->getMidiControllerAssignment(0, 0, ctrl, id) == kResultFalse, "unmapped controller");
    check(m->getMidiControllerAssignment(1, 0, 1, id) == kResultFalse, "second event bus");
    check(m->getMidiControllerAssignment(0, 16, 1, id) == kResultFalse && m->getMidiControllerAssignment(0, -1, 1, id) == kResultFalse,
          "channel out of range");
    m->release();
}

int checkCantorix(const char* bundle, const char* vst2Path) {
    vst2::EntryProc entry = loadVst2(vst2Path);
    if (entry == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", vst2Path);
        return 1;
    }
    Vst2 v2;
    v2.e = entry(vst2Host);
    if (v2.e == nullptr) return 1;
    v2.dispatch(vst2::kEffOpen);

    Module module;
    if (!module.load(bundle)) return 1;
    Uid cid{};
    checkIdentity(module.factory, v2, cid);
    {
        Instance in;
        if (!in.create(module.factory, cid.bytes)) {
            std::fprintf(stderr, "cannot create the plug-in\n");
            return 1;
        }
        check(!in.separateController, "the component is its own controller");
        checkInterfaces(in);
        checkParameters(in, v2);
        checkMidiMapping(in);
        checkBadInput(in);
        checkState(module.factory, cid, in, v2.e->numParams);
    }
    v2.dispatch(vst2::kEffClose);

    // The render: the VST 3 module against the VST 2 binary.
    const std::vector<float> input = testSignal(kFrames);
    std::vector<float> l2, r2, l3, r3;
    check(renderVst2(vst2Path, input, l2, r2), "VST 2 render");
    {
        Instance in;
        check(in.create(module.factory, cid.bytes), "instance for the render");
        check(renderVst3(in, input, l3, r3), "VST 3 render");
    }
    size_t differing = 0;
    double energy = 0.0;
    for (size_t i = 0; i < l2.size() && i < l3.size(); ++i) {
        if (std::memcmp(&l2[i], &l3[i], 4) != 0 || std::memcmp(&r2[i], &r3[i], 4) != 0) ++differing;
        energy += double(l3[i]) * l3[i];
    }
    std::printf("render: %zu frames, %zu differ, energy %.3f\n", l3.size(), differing, energy);
    check(l2.size() == l3.size() && differing == 0, "the VST 3 render equals the VST 2 render");
    check(energy > 100.0, "the render is not silent");
    std::printf(failures == 0 ? "PASS\n" : "FAIL: %d\n", failures);
    return failures == 0 ? 0 : 1;
}

// ---- Any VST 3 effect ----------------------------------------------------------------------------

int probe(const char* bundle) {
    Module module;
    if (!module.load(bundle)) return 1;
    PFactoryInfo fi{};
    check(module.factory->getFactoryInfo(&fi) == kResultOk, "factory info");
    std::printf("vendor: %s\n", fi.vendor);
    int32_t effects = 0;
    for (int32_t i = 0; i < module.factory->countClasses(); ++i) {
        PClassInfo ci{};
        if (module.factory->getClassInfo(i, &ci) != kResultOk) continue;
        std::printf("class %d: %s (%s)\n", i, ci.name, ci.category);
        if (std::string(ci.category) != kAudioEffectClass) continue;
        ++effects;
        Instance in;
        if (!in.create(module.factory, reinterpret_cast<const uint8_t*>(ci.cid))) {
            check(false, std::string("create ") + ci.name);
            continue;
        }
        int32_t ins = 0, outs = 0;
        BusInfo bus{};
        if (in.component->getBusCount(kAudio, kInput) > 0 && in.component->getBusInfo(kAudio, kInput, 0, bus) == kResultOk)
            ins = bus.channelCount;
        if (in.component->getBusCount(kAudio, kOutput) > 0 && in.component->getBusInfo(kAudio, kOutput, 0, bus) == kResultOk)
            outs = bus.channelCount;
        std::printf("  buses: %d in, %d out\n", ins, outs);
        check(outs > 0, "an output bus");
        const int32_t count = in.controller->getParameterCount();
        std::printf("  parameters: %d\n", count);
        for (int32_t k = 0; k < count && k < 4; ++k) {
            ParameterInfo info{};
            check(in.controller->getParameterInfo(k, info) == kResultOk, "parameter info");
            TChar text[128] = {};
            in.controller->getParamStringByValue(info.id, info.defaultNormalizedValue, text);
            std::printf("    %u %s = %s %s\n", info.id, narrow(info.title).c_str(), narrow(text).c_str(),
                        narrow(info.units).c_str());
        }
        // State round trip.
        MemoryStream state;
        check(in.component->getState(&state) == kResultOk, "getState");
        state.pos = 0;
        check(in.component->setState(&state) == kResultOk, "setState of its own state");
        // Processing a tone.
        SpeakerArrangement inArr[1] = {ins == 1 ? kArrMono : kArrStereo};
        SpeakerArrangement outArr[1] = {outs == 1 ? kArrMono : kArrStereo};
        in.processor->setBusArrangements(inArr, ins > 0 ? 1 : 0, outArr, 1);
        ProcessSetup setup{kRealtime, kSample32, kMaxBlock, kRate};
        check(in.processor->setupProcessing(setup) == kResultOk, "setupProcessing");
        check(in.component->setActive(1) == kResultOk, "setActive");
        in.processor->setProcessing(1);
        std::vector<float> input = testSignal(kMaxBlock * 20);
        std::vector<std::vector<float>> outBuffers(size_t(std::max(outs, 1)), std::vector<float>(kMaxBlock));
        std::vector<float*> outPtrs, inPtrs;
        for (auto& b : outBuffers) outPtrs.push_back(b.data());
        double energy = 0.0;
        bool finite = true;
        for (int32_t blk = 0; blk < 20; ++blk) {
            inPtrs.assign(size_t(std::max(ins, 1)), &input[size_t(blk * kMaxBlock)]);
            AudioBusBuffers inBus{}, outBus{};
            inBus.numChannels = ins;
            inBus.channelBuffers32 = inPtrs.data();
            outBus.numChannels = outs;
            outBus.channelBuffers32 = outPtrs.data();
            ProcessData d{};
            ParameterChanges outChanges;
            d.outputParameterChanges = &outChanges;
            d.symbolicSampleSize = kSample32;
            d.numSamples = kMaxBlock;
            d.numInputs = ins > 0 ? 1 : 0;
            d.numOutputs = 1;
            d.inputs = ins > 0 ? &inBus : nullptr;
            d.outputs = &outBus;
            check(in.processor->process(d) == kResultOk, "process");
            for (auto& b : outBuffers)
                for (float x : b) {
                    finite = finite && std::isfinite(x);
                    energy += double(x) * x;
                }
        }
        std::printf("  processed 20 blocks: energy %.3f\n", energy);
        check(finite, "finite output");
        check(energy > 0.0, "some output");
        in.processor->setProcessing(0);
        in.component->setActive(0);
    }
    check(effects > 0, "an audio effect class");
    std::printf(failures == 0 ? "PASS\n" : "FAIL: %d\n", failures);
    return failures == 0 ? 0 : 1;
}

// ---- The editor on Windows -----------------------------------------------------------------------

#ifdef _WIN32
HWND hostWindow(int x, const char* title) {
    return win32host::parentWindow("CantorixVst3TestHost", title, x, 20, 439, 293);
}

// The host's message loop for about `ms`; with `vst2`, the VST 2 editor's idle as well.
void pump(int ms, Vst2* vst2 = nullptr) {
    win32host::pump(ms, 20, [&] {
        if (vst2) vst2->dispatch(vst2::kEffEditIdle);
    });
}

std::vector<uint32_t> capture(HWND window) {
    std::vector<uint32_t> p;
    win32host::capture(window, 439, 293, p);
    return p;
}

int checkEditor(const char* bundle, const char* vst2Path) {
    Module module;
    if (!module.load(bundle)) return 1;
    PClassInfo ci{};
    module.factory->getClassInfo(0, &ci);
    Instance in;
    if (!in.create(module.factory, reinterpret_cast<const uint8_t*>(ci.cid))) return 1;
    ComponentHandler handler;
    in.controller->setComponentHandler(&handler);
    IPlugView* view = in.controller->createView(kEditorViewName);
    check(view != nullptr, "a view");
    if (view == nullptr) return 1;
    check(view->isPlatformTypeSupported(kPlatformTypeHwnd) == kResultTrue &&
              view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowId) == kResultFalse,
          "HWND views only");
    ViewRect size{};
    check(view->getSize(&size) == kResultOk && size.right == 439 && size.bottom == 293, "439 by 293");
    HWND a = hostWindow(10, "VST 3");
    check(view->attached(a, kPlatformTypeHwnd) == kResultOk, "attached to the host's window");

    vst2::EntryProc entry = loadVst2(vst2Path);
    if (entry == nullptr) return 1;
    Vst2 v2;
    v2.e = entry(vst2Host);
    v2.dispatch(vst2::kEffOpen);
    HWND b = hostWindow(460, "VST 2");
    check(v2.dispatch(vst2::kEffEditOpen, 0, 0, b) != 0, "the VST 2 editor opens");

    pump(1500, &v2);
    const std::vector<uint32_t> first = capture(GetWindow(a, GW_CHILD));
    check(!first.empty() && first == capture(GetWindow(b, GW_CHILD)), "the panel is the VST 2 panel");

    // A host change: only the view's own timer can bring it to the panel.
    check(in.controller->setParamNormalized(4, 1.0) == kResultOk, "host change");
    v2.e->setParameter(v2.e, 4, 1.0f);
    pump(1000, &v2);
    const std::vector<uint32_t> second = capture(GetWindow(a, GW_CHILD));
    check(second != first, "the host change shows");
    check(second == capture(GetWindow(b, GW_CHILD)), "and equals the VST 2 panel");

    check(view->removed() == kResultOk, "removed");
    pump(100);
    check(GetWindow(a, GW_CHILD) == nullptr, "the editor's window is gone");
    view->release();
    v2.dispatch(vst2::kEffEditClose);
    v2.dispatch(vst2::kEffClose);
    in.controller->setComponentHandler(nullptr);
    DestroyWindow(a);
    DestroyWindow(b);
    std::printf(failures == 0 ? "PASS\n" : "FAIL: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "check") == 0) return checkCantorix(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return probe(argv[2]);
#ifdef _WIN32
    if (argc == 4 && std::strcmp(argv[1], "editor") == 0) return checkEditor(argv[2], argv[3]);
#endif
    std::fprintf(stderr, "usage: vst3_host check BUNDLE VST2_PLUGIN | probe BUNDLE\n");
    return 2;
}
