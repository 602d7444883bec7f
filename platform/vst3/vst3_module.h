// A VST 3 module that presents one VST 2 effect as a VST 3 audio effect: the identity record of
// the plug-in, and the factory that the module's GetPluginFactory returns. The plug-in object
// is created through its VST 2 entry function and driven in-process (vst2::InProcessEffect), so
// the VST 3 plug-in runs the same code and sounds the same as the VST 2 binary.
//
// Shape: one object is the component, the audio processor and the edit controller at once (the
// "single component" form: the component answers the edit controller's interface itself and
// names no controller class), so that the editor, the meter and the processing share one
// instance as they do in VST 2.
#pragma once

#include <cstdint>

#include "platform/format/identity.h"
#include "platform/vst2/effect_host.h"
#include "platform/vst3/vst3_abi.h"

namespace vst3 {

// Everything the module tells hosts of the plug-in: the format core's identity record (names,
// version, addresses, the VST 2 unique ID the class ID derives from, the reported delay) and
// what only VST 3 says. Texts are constant and outlive the module.
struct PluginDescription {
    const format::PluginIdentity* plugin;
    const char* subCategories;  // e.g. "Fx"
    vst2::EntryProc entry;      // the plug-in's VST 2 entry function
    const vst2::ParameterModel* parameters;
    const int16_t* midiControllers;  // control change numbers to map (0..127)
    int32_t midiControllerCount;
    // MIDI program changes, as the format routes them: a program list (of the root unit) whose
    // programs are selected by a parameter flagged kIsProgramChange; the adaptor turns the
    // chosen program p into a MIDI program change p on every channel, which the plug-in's own
    // MIDI code takes on its channel. programCount 0: no program list.
    const char* programListName;
    const char* const* programNames;  // programCount names
    int32_t programCount;
    bool noteOutput;  // an event output bus with the notes the effect sends (note_output.h)
};

// The module's factory for `description` (which must outlive it). Host thread that loads the
// module; the same factory object for every call. The caller owns one reference.
IPluginFactory* pluginFactory(const PluginDescription& description);

// The class ID of a VST 3 plug-in that replaces the VST 2 plug-in `uniqueId` named `name`, by
// the format's rule for VST 2 compatible plug-ins: the hex text "565354" (for "VST"), then the
// unique ID as eight hex digits, then the first nine characters of the name in lower case (zero
// bytes past its end) as two hex digits each, read as the four 32-bit numbers of the ID.
constexpr Uid vst2CompatibleClassId(uint32_t uniqueId, const char* name) {
    uint8_t b[16] = {'V', 'S', 'T', uint8_t(uniqueId >> 24), uint8_t(uniqueId >> 16),
                     uint8_t(uniqueId >> 8), uint8_t(uniqueId)};
    bool ended = false;
    for (int i = 0; i < 9; ++i) {
        char c = ended ? 0 : name[i];
        if (c == 0) ended = true;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        b[7 + i] = static_cast<uint8_t>(c);
    }
    auto word = [&b](int i) {
        return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 |
               uint32_t(b[i + 3]);
    };
    return makeUid(word(0), word(4), word(8), word(12));
}

// The class ID of the plug-in `description` names: the VST 2 compatible one of its identity.
inline Uid classIdOf(const PluginDescription& description) {
    return vst2CompatibleClassId(description.plugin->vst2UniqueId, description.plugin->name);
}

}  // namespace vst3
