// Cantorix's LV2 identity and display ports.
#include "src/lv2/cantorix_lv2.h"

#include "CORVANE_E.h"
#include "format_identity.h"
#include "format_params.h"
#include "plugin_factory.h"

namespace {

constexpr lv2::PortName kInputs[] = {{"in_l", "Input L"}, {"in_r", "Input R"}};
constexpr lv2::PortName kOutputs[] = {{"out_l", "Output L"}, {"out_r", "Output R"}};
constexpr lv2::PortName kMonoInput[] = {{"in", "Input"}};
constexpr lv2::PortName kMonoOutput[] = {{"out", "Output"}};

const lv2::Identity kIdentity{
    &cantorixIdentity(),
    "PitchPlugin",
    "cantorix_dsp.so",
    "cantorix_ui.so",
    "cantorix.ttl",
    2,
    2,
    kInputs,
    kOutputs,
    {"midi_in", "MIDI In"},
    439,
    293,
    {"midi_out", "MIDI Out"},
};

// "Cantorix Mono": the same plug-in under its own name and URIs (never to change).
const format::PluginIdentity& monoIdentity() {
    static const format::PluginIdentity mono = [] {
        format::PluginIdentity id = cantorixIdentity();
        id.name = "Cantorix Mono";
        id.lv2Uri = "https://velmora.example/plugins/cantorix-mono";
        id.lv2UiUri = "https://velmora.example/plugins/cantorix-mono#ui";
        return id;
    }();
    return mono;
}

const lv2::Identity kMonoIdentity{
    &monoIdentity(),
    kIdentity.pluginClass,
    kIdentity.dspBinary,
    kIdentity.uiBinary,
    "cantorix-mono.ttl",
    1,
    1,
    kMonoInput,
    kMonoOutput,
    kIdentity.midiInput,
    kIdentity.uiWidth,
    kIdentity.uiHeight,
    kIdentity.midiOutput,
};

// The editor-enabled plug-in object behind an AEffect of our own factory, or null.
PitchCorrectorWithEditor* pluginOf(vst2::AEffect* effect) {
    if (effect == nullptr || effect->object == nullptr) return nullptr;
    return dynamic_cast<PitchCorrectorWithEditor*>(static_cast<vst2::AudioEffect*>(effect->object));
}

// pitch_class, cents, midi_note: what PitchCorrectorWithEditor hands its own editor after each
// block, carried to the panel of the UI's instance, which posts them into its editor's mailbox.
class CantorixDisplay final : public lv2::DisplayPorts {
public:
    enum { kPitchClass,
           kCents,
           kMidiNote,
           kCount };

    int32_t count() const override { return kCount; }
    const lv2::DisplayPortInfo& info(int32_t index) const override {
        static constexpr lv2::DisplayPortInfo rows[kCount] = {
            {"pitch_class", "Input pitch class", -100.0f, 11.0f, -100.0f, true},
            {"cents", "Input cents", -100.0f, 50.0f, -100.0f, false},
            {"midi_note", "MIDI note", -1.0f, 127.0f, -1.0f, true},
        };
        return rows[index < 0 ? 0 : index >= kCount ? kCount - 1
                                                    : index];
    }

    void read(vst2::AEffect* effect, float* values) const override {
        PitchCorrectorWithEditor* plugin = pluginOf(effect);
        if (plugin == nullptr) return;
        const PitchCorrectorWithEditor::DisplayState s = plugin->displayState();
        values[kPitchClass] = s.pitchClass;
        values[kCents] = s.cents;
        values[kMidiNote] = static_cast<float>(s.midiNote);
    }

    void show(vst2::AEffect* effect, int32_t index, float value) const override {
        PitchCorrectorWithEditor* plugin = pluginOf(effect);
        if (plugin == nullptr) return;
        EditorMailbox& mailbox = plugin->editorMailbox();
        switch (index) {
            case kPitchClass: mailbox.postPitchClass(clamp(value, -100.0f, 11.0f)); break;
            case kCents: mailbox.postCents(clamp(value, -100.0f, 50.0f)); break;
            case kMidiNote: mailbox.postMidiNote(static_cast<int>(clamp(value, -1.0f, 127.0f))); break;
            default: return;
        }
        mailbox.postRedraw();
    }

    void idle(vst2::AEffect* effect, const float* last) const override {
        PitchCorrectorWithEditor* plugin = pluginOf(effect);
        if (plugin == nullptr) return;
        // A panel that has just opened asks for the meter again; this instance runs no audio,
        // so the request is answered from the latest port values.
        if (plugin->editorMailbox().takeMeterRequest()) {
            show(effect, kPitchClass, last[kPitchClass]);
            show(effect, kCents, last[kCents]);
            show(effect, kMidiNote, last[kMidiNote]);
        }
    }

private:
    static float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi
                                                                                  : v; }
};

}  // namespace

static const CantorixDisplay kDisplay{};

const lv2::PluginBinding& cantorixLv2Binding() {
    static const lv2::PluginBinding binding{createCantorixFormatEffect, &cantorixParameters(),
                                            &kIdentity, &kDisplay};
    return binding;
}

const lv2::PluginBinding& cantorixMonoLv2Binding() {
    static const lv2::PluginBinding binding{createCantorixFormatEffect, &cantorixParameters(),
                                            &kMonoIdentity, &kDisplay};
    return binding;
}
