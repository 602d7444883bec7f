// Cantorix's identity as a VST 3 plug-in: the same effect name, vendor, version and category as
// the VST 2 binary shows, and the class ID that the format derives from the VST 2 unique ID and
// effect name, so that hosts that replace VST 2 instances by VST 3 ones recognise it.
#pragma once

#include "platform/vst3/vst3_module.h"

// 0x71376d32 ("q7m2") and "Cantorix" give the ID 56535471 376D3263 616E746F 72697800.
constexpr uint32_t kCantorixVst2UniqueId = 0x71376d32;

inline const vst3::PluginIdentity& cantorixVst3Identity() {
    static const vst3::PluginIdentity identity{
        vst3::vst2CompatibleClassId(kCantorixVst2UniqueId, "Cantorix"),
        "Cantorix",
        "Velmora Professional",
        "",
        "",
        "1",
        "Fx",
    };
    return identity;
}
