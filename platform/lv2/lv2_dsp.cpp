// The LV2 DSP adaptor: one in-process effect per LV2 instance, ports mapped as lv2_dsp.h says.
#include "platform/lv2/lv2_dsp.h"
#include "platform/lv2/lv2_midi_out.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/format/bypass_line.h"
#include "platform/format/event_delay.h"
#include "platform/format/format_rules.h"

namespace lv2 {

namespace {

const PluginBinding* gBinding = nullptr;
LV2_Descriptor gDescriptor{};

class DspInstance final : public vst2::EffectHostListener {
public:
    explicit DspInstance(const PluginBinding& binding) : b_(binding) {}

    bool init(double rate, const LV2_Feature* const* features) {
        const LV2_URID_Map* map = nullptr;
        const LV2_Options_Option* options = nullptr;
        for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
            if (features[i]->URI == nullptr) continue;
            if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
                map = static_cast<const LV2_URID_Map*>(features[i]->data);
            else if (std::strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
                options = static_cast<const LV2_Options_Option*>(features[i]->data);
        }
        if (map == nullptr || map->map == nullptr) return false;  // a required feature
        atomSequence_ = map->map(map->handle, LV2_ATOM__Sequence);
        atomInt_ = map->map(map->handle, LV2_ATOM__Int);
        frameTime_ = map->map(map->handle, LV2_ATOM__frameTime);
        midiEvent_ = map->map(map->handle, LV2_MIDI__MidiEvent);
        const LV2_URID maxBlockKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);

        int32_t maxBlock = format::kOpeningBlock;
        for (int i = 0; options != nullptr && (options[i].key != 0 || options[i].value != nullptr);
             ++i) {
            if (options[i].key == maxBlockKey && options[i].type == atomInt_ &&
                options[i].size == sizeof(int32_t) && options[i].value != nullptr) {
                int32_t v;
                std::memcpy(&v, options[i].value, sizeof v);
                if (v > 0) maxBlock = format::effectBlock(v);
            }
        }
        if (!format::acceptRate(rate)) return false;

        const Identity& id = *b_.identity;
        const int32_t params = b_.parameters->count();
        audioIn_.reset(new (std::nothrow) const float*[size_t(id.numAudioInputs) + 1]());
        audioOut_.reset(new (std::nothrow) float*[size_t(id.numAudioOutputs) + 1]());
        controls_.reset(new (std::nothrow) const float*[size_t(params) + 1]());
        last_.reset(new (std::nothrow) float[size_t(params) + 1]);
        display_.reset(new (std::nothrow) float*[b_.numDisplay() + 1]());
        displayValues_.reset(new (std::nothrow) float[b_.numDisplay() + 1]());
        if (!audioIn_ || !audioOut_ || !controls_ || !last_ || !display_ || !displayValues_)
            return false;
        for (int32_t i = 0; i < params; ++i) last_[i] = std::numeric_limits<float>::quiet_NaN();
        for (uint32_t i = 0; i < b_.numDisplay(); ++i)
            displayValues_[i] = b_.display->info(int32_t(i)).defaultValue;

        if (!effect_.open(b_.entry, this, static_cast<float>(rate), maxBlock)) return false;
        if (effect_.numInputs() != id.numAudioInputs ||
            effect_.numOutputs() != id.numAudioOutputs || effect_.numParams() != params)
            return false;
        const auto delay = id.plugin->delayFrames;
        delay_ = delay != nullptr && delay(rate) > 0 ? delay(rate) : 0;
        bypass_.setup(id.numAudioInputs, id.numAudioOutputs, delay_, effect_.maxBlockFrames(), rate);
        effect_.setPieceFilter(&bypass_);
        notesOut_.setDelay(delay_);
        return true;
    }

    void connect(uint32_t port, void* data) {
        if (port < b_.firstOutput()) {
            audioIn_[port] = static_cast<const float*>(data);
        } else if (port < b_.midiPort()) {
            audioOut_[port - b_.firstOutput()] = static_cast<float*>(data);
        } else if (port == b_.midiPort()) {
            midi_ = static_cast<const LV2_Atom_Sequence*>(data);
        } else if (port < b_.firstDisplay()) {
            controls_[port - b_.firstParameter()] = static_cast<const float*>(data);
        } else if (port < b_.latencyPort()) {
            display_[port - b_.firstDisplay()] = static_cast<float*>(data);
        } else if (port == b_.latencyPort()) {
            latency_ = static_cast<float*>(data);
        } else if (port == b_.enabledPort()) {
            enabled_ = static_cast<const float*>(data);
        } else if (port == b_.midiOutputPort() && b_.hasMidiOutput()) {
            midiOut_ = static_cast<LV2_Atom_Sequence*>(data);
        }  // any other index names no port: ignored
    }

    void activate() {
        bypass_.reset();
        effect_.setActive(true);
    }
    void deactivate() { effect_.setActive(false); }

    void run(uint32_t frames) {
        const int32_t n = frames > uint32_t(std::numeric_limits<int32_t>::max())
                              ? std::numeric_limits<int32_t>::max()
                              : int32_t(frames);
        applyControls();
        if (n > 0) readMidi(n);
        effect_.process(audioIn_.get(), audioOut_.get(), n);
        writeDisplay();
        if (latency_ != nullptr) *latency_ = static_cast<float>(delay_);
        // The effect's events, as late as its reported delay (see event_delay.h).
        const int32_t events = notesOut_.run(effect_, n);
        if (midiOut_ != nullptr)
            writeMidiOutput(midiOut_, notesOut_.readyEvents(), events, {atomSequence_, midiEvent_});
    }

    // The effect changed a parameter itself (its editor is never open here; MIDI changes are
    // made inside the effect without telling the host). Nothing to forward.
    void parameterEdited(int32_t, float) override {}

private:
    void applyControls() {
        const int32_t params = b_.parameters->count();
        for (int32_t i = 0; i < params; ++i) {
            const float* port = controls_[i];
            if (port == nullptr) continue;
            const float v = *port;
            float plain = 0.0f;
            if (v == last_[i] || !format::acceptPlain(b_.parameters->info(i), v, plain)) continue;
            last_[i] = v;
            effect_.queueParameter(0, i, b_.parameters->toNormalized(i, plain));
        }
        // The host's bypass: switched for the whole block (its crossfade starts at its start).
        float on = 0.0f;
        if (enabled_ != nullptr && format::acceptNormalized(*enabled_, on))
            bypass_.setBypassed(on < 0.5f);
    }

    void readMidi(int32_t frames) {
        const LV2_Atom_Sequence* seq = midi_;
        if (seq == nullptr || seq->atom.type != atomSequence_) return;
        const uint32_t size = seq->atom.size;  // the body: unit, pad, then the events
        if (size < sizeof(LV2_Atom_Sequence_Body)) return;
        if (seq->body.unit != 0 && seq->body.unit != frameTime_) return;
        const auto* body = reinterpret_cast<const uint8_t*>(&seq->body);
        uint32_t offset = sizeof(LV2_Atom_Sequence_Body);
        while (size - offset >= sizeof(LV2_Atom_Event)) {
            LV2_Atom_Event ev;
            std::memcpy(&ev, body + offset, sizeof ev);
            const uint32_t room = size - offset - uint32_t(sizeof(LV2_Atom_Event));
            if (ev.body.size > room) return;  // runs past the sequence: stop reading
            const uint8_t* data = body + offset + sizeof(LV2_Atom_Event);
            if (ev.body.type == midiEvent_) queueMidi(ev.time.frames, data, ev.body.size, frames);
            const uint32_t padded = (ev.body.size + 7u) & ~7u;  // ev.body.size <= room < 2^32-8
            if (padded >= room) return;
            offset += uint32_t(sizeof(LV2_Atom_Event)) + padded;
        }
    }

    void queueMidi(int64_t time, const uint8_t* data, uint32_t size, int32_t frames) {
        format::MidiMessage m{};
        if (size > 3 || !format::acceptMidi(data, size, m)) return;
        effect_.queueMidi(format::frameInBlock(time, frames), m.status, m.data1, m.data2);
    }

    void writeDisplay() {
        const uint32_t count = b_.numDisplay();
        if (count == 0) return;
        b_.display->read(effect_.effect(), displayValues_.get());
        for (uint32_t i = 0; i < count; ++i)
            if (display_[i] != nullptr) *display_[i] = displayValues_[i];
    }

    const PluginBinding& b_;
    vst2::InProcessEffect effect_;
    LV2_URID atomSequence_ = 0, atomInt_ = 0, frameTime_ = 0, midiEvent_ = 0;
    std::unique_ptr<const float*[]> audioIn_;
    std::unique_ptr<float*[]> audioOut_;
    const LV2_Atom_Sequence* midi_ = nullptr;
    LV2_Atom_Sequence* midiOut_ = nullptr;
    std::unique_ptr<const float*[]> controls_;
    std::unique_ptr<float[]> last_;  // each control port's value at the last run; NaN: never read
    std::unique_ptr<float*[]> display_;
    std::unique_ptr<float[]> displayValues_;
    float* latency_ = nullptr;
    const float* enabled_ = nullptr;
    int32_t delay_ = 0;
    format::BypassLine bypass_;
    format::EventDelay notesOut_;
};

// Instantiation threading class (never concurrently with the instance's other entries); allocates.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    if (gBinding == nullptr) return nullptr;
    auto* instance = new (std::nothrow) DspInstance(*gBinding);
    if (instance == nullptr) return nullptr;
    if (!instance->init(rate, features)) {
        delete instance;
        return nullptr;
    }
    return instance;
}

// Audio threading class, real-time safe (also before activation: the host serialises it with run).
void connectPort(LV2_Handle h, uint32_t port, void* data) {
    static_cast<DspInstance*>(h)->connect(port, data);
}
// Instantiation threading class; not real-time (the effect's resume).
void activate(LV2_Handle h) { static_cast<DspInstance*>(h)->activate(); }
// Audio threading class, real-time safe: no allocation, lock or system call.
void run(LV2_Handle h, uint32_t frames) { static_cast<DspInstance*>(h)->run(frames); }
// Instantiation threading class; not real-time.
void deactivate(LV2_Handle h) { static_cast<DspInstance*>(h)->deactivate(); }
void cleanup(LV2_Handle h) { delete static_cast<DspInstance*>(h); }
// Discovery threading class: any thread, no state.
const void* extensionData(const char*) { return nullptr; }

}  // namespace

const LV2_Descriptor* dspDescriptor(const PluginBinding& binding) {
    if (gBinding == nullptr) {
        gBinding = &binding;
        gDescriptor.URI = binding.identity->plugin->lv2Uri;
        gDescriptor.instantiate = instantiate;
        gDescriptor.connect_port = connectPort;
        gDescriptor.activate = activate;
        gDescriptor.run = run;
        gDescriptor.deactivate = deactivate;
        gDescriptor.cleanup = cleanup;
        gDescriptor.extension_data = extensionData;
    }
    return &gDescriptor;
}

}  // namespace lv2
