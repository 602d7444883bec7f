#include "plugin_factory.h"

#include <new>

#include "CORVANE_E.h"

namespace {

PitchCorrectorWithEditor* createPlugin(vst2::HostCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    try {
        return new PitchCorrectorWithEditor(audioMaster);
    } catch (...) {  // out of memory: no exception may cross into the host
        return nullptr;
    }
}

}  // namespace

vst2::AEffect* VST2_CALL createCantorixEffect(vst2::HostCallback audioMaster) {
    PitchCorrectorWithEditor* plugin = createPlugin(audioMaster);
    return plugin != nullptr ? plugin->getAeffect() : nullptr;
}

vst2::AEffect* VST2_CALL createCantorixFormatEffect(vst2::HostCallback audioMaster) {
    PitchCorrectorWithEditor* plugin = createPlugin(audioMaster);
    if (plugin == nullptr) return nullptr;
    plugin->sendHeardNotes();
    return plugin->getAeffect();
}
