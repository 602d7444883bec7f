#include "plugin_factory.h"

#include <new>

#include "CORVANE_E.h"

vst2::AEffect* VST2_CALL createCantorixEffect(vst2::HostCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    try {
        auto* plugin = new PitchCorrectorWithEditor(audioMaster);
        return plugin->getAeffect();
    } catch (...) {  // out of memory: no exception may cross into the host
        return nullptr;
    }
}
