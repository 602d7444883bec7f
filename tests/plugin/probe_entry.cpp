// The probe binary's entry point: Cantorix's plug-in class over the recording engine
// (probe_engine.cpp), under an identity of its own, so that a host scanning the build folder
// never lists the probe as Cantorix. Exports VSTPluginMain only (the harness looks it up first).
#include <cstdio>

#include "CORVANE_E.h"
#include "tests/plugin/probe_api.h"

namespace {

class ProbePlugin : public PitchCorrectorWithEditor {
public:
    explicit ProbePlugin(vst2::HostCallback host) : PitchCorrectorWithEditor(host) {
        setUniqueID(kProbeUniqueID);
    }
    bool getEffectName(char* name) override {
        std::snprintf(name, vst2::kEffectNameSize, "%s", kProbeName);
        return true;
    }
    bool getProductString(char* text) override {
        std::snprintf(text, vst2::kVendorTextSize, "%s", kProbeName);
        return true;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(
    vst2::HostCallback host) {
    if (!host || host(nullptr, vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    try {
        return (new ProbePlugin(host))->getAeffect();
    } catch (...) {
        return nullptr;
    }
}
