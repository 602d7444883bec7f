// What the LV2 adaptor needs to present one VST 2 effect object as an LV2 plug-in and LV2 UI:
// the effect's entry function, its parameter model, the identity the bundle is known by, and the
// display values that travel from the DSP to the UI over output control ports. This layer knows
// nothing of any particular plug-in; the plug-in fills these records in its own sources.
//
// Port layout of every plug-in this adaptor presents (indices as the description lists them):
//   0 .. I-1            audio inputs                   (Identity::audioInputs)
//   I .. I+O-1          audio outputs                  (Identity::audioOutputs)
//   I+O                 atom input: MIDI events        (Identity::midiInputSymbol)
//   I+O+1 .. +P         control inputs, one per parameter in index order, plain units
//   then D              control outputs, the display values (DisplayPorts)
//   then                control output: the plug-in's delay in frames (lv2:latency)
//   then                control input: 1 processed, 0 bypassed (lv2:enabled; the format core's
//                       bypass: the input delayed by the same delay, with a short crossfade)
//   then, when the identity names one, an atom output: the MIDI events the effect sends
//                       (Identity::midiOutput)
//
// Sections:
//   1. Identity and PortNames
//   2. DisplayPorts: values the panel shows that only the DSP knows
//   3. PluginBinding and the port index arithmetic
#pragma once

#include <cstdint>

#include "platform/format/identity.h"
#include "platform/vst2/effect_host.h"

namespace lv2 {

// ---- 1. Identity ---------------------------------------------------------------------------------

// A port's stable symbol (a C identifier) and the name hosts show.
struct PortName {
    const char* symbol;
    const char* name;
};

// Everything that names the plug-in in LV2: the format core's identity record (URIs, names,
// version) and the bundle's own facts. Hosts store the URIs and the port symbols in their
// sessions: once released, none of them may change. All texts are constant and outlive every instance.
struct Identity {
    const format::PluginIdentity* plugin;  // names, version, URIs, licence, the reported delay
    const char* pluginClass;               // an lv2: class local name beside lv2:Plugin, e.g. "PitchPlugin"
    const char* dspBinary;                 // file names inside the bundle
    const char* uiBinary;
    const char* descriptionFile;  // the .ttl that the manifest points to
    int32_t numAudioInputs;
    int32_t numAudioOutputs;
    const PortName* audioInputs;   // numAudioInputs entries
    const PortName* audioOutputs;  // numAudioOutputs entries
    PortName midiInput;
    int32_t uiWidth;  // the UI's fixed size in pixels
    int32_t uiHeight;
    PortName midiOutput;  // {nullptr, nullptr}: no MIDI output port
};

// ---- 2. DisplayPorts -----------------------------------------------------------------------------

// One control output port.
struct DisplayPortInfo {
    const char* symbol;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    bool integer;
};

// Values that the plug-in's panel shows but only the processing instance knows (a meter, the
// note being played). The DSP reads them from its effect after each block and writes them to
// control output ports; the host hands the port values to the UI (possibly in another process),
// and the UI posts them into the editor of its own effect object.
class DisplayPorts {
public:
    virtual int32_t count() const = 0;
    virtual const DisplayPortInfo& info(int32_t index) const = 0;
    // Audio thread, real-time safe: the current values (count() of them) after a block.
    virtual void read(vst2::AEffect* effect, float* values) const = 0;
    // UI thread: the host delivered a new value of display port `index` (already finite).
    virtual void show(vst2::AEffect* effect, int32_t index, float value) const = 0;
    // UI thread, at each idle before the editor's own: `last` holds the latest value of every
    // display port (the defaults until the host sent one), so that a panel that needs them
    // again (it has just opened) can be given them.
    virtual void idle(vst2::AEffect* effect, const float* last) const = 0;

protected:
    ~DisplayPorts() = default;
};

// ---- 3. PluginBinding ----------------------------------------------------------------------------

struct PluginBinding {
    vst2::EntryProc entry;
    const vst2::ParameterModel* parameters;
    const Identity* identity;
    const DisplayPorts* display;  // may be null: no display ports

    uint32_t firstOutput() const { return uint32_t(identity->numAudioInputs); }
    uint32_t midiPort() const {
        return uint32_t(identity->numAudioInputs + identity->numAudioOutputs);
    }
    uint32_t firstParameter() const { return midiPort() + 1; }
    uint32_t firstDisplay() const { return firstParameter() + uint32_t(parameters->count()); }
    uint32_t numDisplay() const { return display != nullptr ? uint32_t(display->count()) : 0u; }
    uint32_t latencyPort() const { return firstDisplay() + numDisplay(); }
    uint32_t enabledPort() const { return latencyPort() + 1; }
    bool hasMidiOutput() const { return identity->midiOutput.symbol != nullptr; }
    // After every other port, so that adding it kept the indices of the ports before it.
    uint32_t midiOutputPort() const { return enabledPort() + 1; }
    uint32_t numPorts() const { return midiOutputPort() + (hasMidiOutput() ? 1u : 0u); }
};

// The symbols and names of the ports the format core adds.
constexpr PortName kLatencyPort{"latency", "Latency"};
constexpr PortName kEnabledPort{"enabled", "Enabled"};

}  // namespace lv2
