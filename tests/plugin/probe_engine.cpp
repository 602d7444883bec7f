// A recording VoiceCorrector for the probe binary (see probe_api.h): every call the plug-in
// makes on its engine is logged; process() passes the signal through unchanged; getPitch()
// returns what the test set. Also a do-nothing editor and the mailbox reader.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CORVANE_E.h"
#include "VOCO.h"
#include "probe_api.h"

namespace {

// The plug-in calls its engine on one thread at a time; the lock only makes the log safe to read
// from the test thread while nothing processes (it is no part of the plug-in).
std::mutex gLock;
std::vector<ProbeCall> gCalls;
std::map<std::string, float> gLast;
bool gLogging = true;
float gPitch = 0.0f;
float gCorrSmooth = 30.0f;
bool gBound = false;
std::thread::id gEngineThread;
int32_t gForeign = 0;

void record(int32_t kind, const char* name, float value, float value2, int32_t count) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gBound && std::this_thread::get_id() != gEngineThread) ++gForeign;
    if (kind == kProbeSet) gLast[name] = value;
    if (!gLogging) return;
    ProbeCall c{};
    c.kind = kind;
    if (name) std::strncpy(c.name, name, sizeof c.name - 1);
    c.value = value;
    c.value2 = value2;
    c.count = count;
    gCalls.push_back(c);
}

class ProbeEditor : public vst2::AEffEditor {
public:
    using AEffEditor::AEffEditor;
    bool getRect(vst2::ERect** rect) override {
        *rect = &r;
        return true;
    }
    bool open(void*) override { return true; }
    void close() override {}
    void idle() override {}

private:
    vst2::ERect r{0, 0, 293, 439};
};

PitchCorrectorWithEditor* plugin(vst2::AEffect* e) {
    return static_cast<PitchCorrectorWithEditor*>(static_cast<vst2::AudioEffect*>(e->object));
}

const ProbeApi kApi = {
    [] { std::lock_guard<std::mutex> l(gLock); return int32_t(gCalls.size()); },
    [](int32_t i) -> const ProbeCall* {
        std::lock_guard<std::mutex> l(gLock);
        return i >= 0 && size_t(i) < gCalls.size() ? &gCalls[size_t(i)] : nullptr;
    },
    [] { std::lock_guard<std::mutex> l(gLock); gCalls.clear(); },
    [](int32_t on) { std::lock_guard<std::mutex> l(gLock); gLogging = on != 0; },
    [](const char* name, float* value) -> int32_t {
        std::lock_guard<std::mutex> l(gLock);
        auto it = gLast.find(name);
        if (it == gLast.end()) return 0;
        *value = it->second;
        return 1;
    },
    [](float notes) { std::lock_guard<std::mutex> l(gLock); gPitch = notes; },
    [](vst2::AEffect* e) { new ProbeEditor(plugin(e)); },
    [](vst2::AEffect* e) {
        EditorMailbox& m = plugin(e)->editorMailbox();
        ProbeEditorView v{};
        v.changedParameters = m.takeChangedParameters();
        v.redraw = m.takeRedraw();
        v.hasPitchClass = m.takePitchClass(v.pitchClass);
        v.hasCents = m.takeCents(v.cents);
        v.hasMidiNote = m.takeMidiNote(v.midiNote);
        return v;
    },
    [] {
        std::lock_guard<std::mutex> l(gLock);
        gBound = true;
        gEngineThread = std::this_thread::get_id();
        gForeign = 0;
    },
    [] { std::lock_guard<std::mutex> l(gLock); return gForeign; },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ProbeApi* cantorixProbeApi() { return &kApi; }

// ---- The recording engine -----------------------------------------------------------------------

// The engine's own members are never read here: the plug-in only calls the operations below.
VoiceCorrector::VoiceCorrector() {}
VoiceCorrector::~VoiceCorrector() = default;
void VoiceCorrector::init(float rate) {
    record(kProbeInit, nullptr, rate, 0, 0);
    std::lock_guard<std::mutex> l(gLock);
    gCorrSmooth = 30.0f;  // the engine's default glide
}
void VoiceCorrector::setSampleRate(float rate) { record(kProbeSampleRate, nullptr, rate, 0, 0); }
void VoiceCorrector::reset() { record(kProbeReset, nullptr, 0, 0, 0); }
void VoiceCorrector::process(float* input, int count, float* output, bool accumulate) {
    record(kProbeProcess, nullptr, 0, 0, count);
    if (output && output != input) {
        for (int i = 0; i < count; ++i) output[i] = accumulate ? output[i] + input[i] : input[i];
    }
}
void VoiceCorrector::setParameter(const char* name, float value, float value2) {
    record(kProbeSet, name, value, value2, 0);
    if (std::strcmp(name, "corrsmoothf") == 0) gCorrSmooth = value;
}
float VoiceCorrector::getParameter(const char* name) {
    std::lock_guard<std::mutex> l(gLock);
    return std::strcmp(name, "corrsmoothf") == 0 ? gCorrSmooth : 0.0f;
}
float VoiceCorrector::getPitch() {
    std::lock_guard<std::mutex> l(gLock);
    return gPitch;
}
