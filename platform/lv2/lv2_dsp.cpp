// The LV2 DSP adaptor: one in-process effect per LV2 instance, ports mapped as lv2_dsp.h says.
#include "platform/lv2/lv2_dsp.h"
#include "platform/lv2/descriptor_registry.h"
#include "platform/lv2/lv2_midi_out.h"

#include "platform/format/state_codec.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/format/bypass_line.h"
#include "platform/format/note_gate.h"
#include "platform/format/event_delay.h"
#include "platform/format/format_rules.h"

namespace lv2 {

namespace {

// One descriptor per plug-in of the binary.
DescriptorRegistry<LV2_Descriptor, 4> gDescriptors;

// The state: under <plug-in URI>#state an atom:Chunk with the record of format/state_codec.h
// (the parameters' normalised values, as every format saves them), and under <plug-in URI>#ports
// an atom:Vector of floats, the value each control port had at the last run before the save.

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
        atomFloat_ = map->map(map->handle, LV2_ATOM__Float);
        atomVector_ = map->map(map->handle, LV2_ATOM__Vector);
        atomChunk_ = map->map(map->handle, LV2_ATOM__Chunk);
        const std::string uri = b_.identity->plugin->lv2Uri;
        stateKey_ = map->map(map->handle, (uri + "#state").c_str());
        portsKey_ = map->map(map->handle, (uri + "#ports").c_str());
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
        if (id.numAudioInputs < 0 || id.numAudioOutputs < 0) return false;
        audioIn_.reset(new (std::nothrow) const float*[size_t(id.numAudioInputs) + 1]());
        audioOut_.reset(new (std::nothrow) float*[size_t(id.numAudioOutputs) + 1]());
        controls_.reset(new (std::nothrow) const float*[size_t(params) + 1]());
        last_.reset(new (std::nothrow) float[size_t(params) + 1]);
        display_.reset(new (std::nothrow) float*[b_.numDisplay() + 1]());
        displayValues_.reset(new (std::nothrow) float[b_.numDisplay() + 1]());
        stateRecord_.reset(new (std::nothrow) uint8_t[format::maxStateSize(params)]());
        stateValues_.reset(new (std::nothrow) float[size_t(params) + 1]());
        portsBody_.reset(new (std::nothrow) float[size_t(params) + 2]());
        if (!audioIn_ || !audioOut_ || !controls_ || !last_ || !display_ || !displayValues_ ||
            !stateRecord_ || !stateValues_ || !portsBody_)
            return false;
        for (int32_t i = 0; i < params; ++i) last_[i] = std::numeric_limits<float>::quiet_NaN();
        for (uint32_t i = 0; i < b_.numDisplay(); ++i)
            displayValues_[i] = b_.display->info(int32_t(i)).defaultValue;

        if (!effect_.open(b_.entry, this, static_cast<float>(rate), maxBlock)) return false;
        // The ports may be fewer than the effect's channels (a mono plug-in over a stereo
        // effect), never more.
        const int32_t ins = effect_.numInputs(), outs = effect_.numOutputs();
        if (id.numAudioInputs > ins || id.numAudioOutputs > outs || effect_.numParams() != params)
            return false;
        effectIn_.reset(new (std::nothrow) const float*[size_t(ins) + 1]());
        effectOut_.reset(new (std::nothrow) float*[size_t(outs) + 1]());
        if (!effectIn_ || !effectOut_) return false;
        delay_ = format::delayAt(*id.plugin, rate);
        // The bypass line sees the effect's channels (a mono input on both).
        bypass_.setup(ins, outs, delay_, effect_.maxBlockFrames(), rate);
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
        routeAudio();
        effect_.process(effectIn_.get(), effectOut_.get(), n);
        writeDisplay();
        if (latency_ != nullptr) *latency_ = static_cast<float>(delay_);
        // The effect's events, as late as its reported delay (see event_delay.h), and none
        // while bypassed (see note_gate.h).
        const int32_t ready = notesOut_.run(effect_, n);
        const int32_t events = notesGate_.run(notesOut_.readyEvents(), ready, bypass_, n);
        if (midiOut_ != nullptr)
            writeMidiOutput(midiOut_, notesGate_.events(), events, {atomSequence_, midiEvent_});
    }

    // Instantiation threading class, never during run. The parameters' values as the effect
    // holds them (MIDI may have changed them behind the ports) and the ports as last read.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) {
        const int32_t params = b_.parameters->count();
        float* ports = portsBody_.get() + 2;  // after the vector body's two words
        for (int32_t i = 0; i < params; ++i) {
            stateValues_[i] = effect_.getParameter(i);
            // A port never read yet stands for the value the effect has (NaN is no number in
            // a host's text file).
            float plain = last_[i];
            if (std::isnan(plain) &&
                !format::acceptPlain(b_.parameters->info(i),
                                     b_.parameters->toPlain(i, stateValues_[i]), plain))
                plain = b_.parameters->info(i).defaultValue;
            ports[i] = plain;
        }
        // The bypass is the host's own port (lv2:enabled): recorded, never restored from here.
        format::CoreState core;
        core.bypass = bypass_.bypassed() ? 1.0f : 0.0f;
        format::encodeState(b_.identity->plugin->stateMagic, stateValues_.get(), params, core,
                            stateRecord_.get());
        const uint32_t header[2] = {uint32_t(sizeof(float)), atomFloat_};
        std::memcpy(portsBody_.get(), header, sizeof header);
        const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        const LV2_State_Status st = store(handle, stateKey_, stateRecord_.get(),
                                          format::stateSize(params), atomChunk_, flags);
        if (st != LV2_STATE_SUCCESS) return st;
        return store(handle, portsKey_, portsBody_.get(), portsBytes(), atomVector_, flags);
    }

    // Instantiation threading class, never during run. The saved values go to the effect, and
    // each port counts as read with the value it had when the state was saved: the host, which
    // restores its ports' stale values beside the state, does not undo what MIDI changed,
    // while a port that the user moves afterwards is applied as usual. A record that the codec
    // refuses changes nothing; without the ports' values (a foreign or damaged vector) the
    // ports apply at the next run as ever.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
        const int32_t params = b_.parameters->count();
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const void* data = retrieve(handle, stateKey_, &size, &type, &flags);
        if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
        if (type != atomChunk_) return LV2_STATE_ERR_BAD_TYPE;
        format::CoreState core;
        if (format::decodeState(b_.identity->plugin->stateMagic,
                                static_cast<const uint8_t*>(data), size, params,
                                stateValues_.get(), core) != format::StateError::kOk)
            return LV2_STATE_ERR_BAD_TYPE;
        for (int32_t i = 0; i < params; ++i)
            if (!std::isnan(stateValues_[i])) effect_.setParameter(i, stateValues_[i]);

        data = retrieve(handle, portsKey_, &size, &type, &flags);
        if (data == nullptr || type != atomVector_ || size != portsBytes()) return LV2_STATE_SUCCESS;
        std::memcpy(portsBody_.get(), data, size);
        uint32_t header[2];
        std::memcpy(header, portsBody_.get(), sizeof header);
        if (header[0] != sizeof(float) || header[1] != atomFloat_) return LV2_STATE_SUCCESS;
        const float* ports = portsBody_.get() + 2;
        for (int32_t i = 0; i < params; ++i)
            if (std::isfinite(ports[i])) last_[i] = ports[i];
        return LV2_STATE_SUCCESS;
    }

    // The effect changed a parameter itself (its editor is never open here; MIDI changes are
    // made inside the effect without telling the host). Nothing to forward.
    void parameterEdited(int32_t, float) override {}

private:
    // The ports' vector: its body's two words, then one float per parameter.
    uint32_t portsBytes() const { return uint32_t((size_t(b_.parameters->count()) + 2) * sizeof(float)); }

    // The effect's channels from the ports: a channel beyond the ports reads the last input
    // port (a mono input feeds both of a stereo effect's inputs, which it then mixes to that
    // same signal) and writes to scratch.
    void routeAudio() {
        const int32_t ins = effect_.numInputs(), outs = effect_.numOutputs();
        const int32_t portsIn = b_.identity->numAudioInputs;
        const int32_t portsOut = b_.identity->numAudioOutputs;
        for (int32_t c = 0; c < ins; ++c)
            effectIn_[c] = portsIn == 0 ? nullptr : audioIn_[c < portsIn ? c : portsIn - 1];
        for (int32_t c = 0; c < outs; ++c) effectOut_[c] = c < portsOut ? audioOut_[c] : nullptr;
    }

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
    LV2_URID atomFloat_ = 0, atomVector_ = 0, atomChunk_ = 0, stateKey_ = 0, portsKey_ = 0;
    std::unique_ptr<const float*[]> audioIn_;  // the ports
    std::unique_ptr<float*[]> audioOut_;
    std::unique_ptr<const float*[]> effectIn_;  // the effect's channels, from the ports
    std::unique_ptr<float*[]> effectOut_;
    std::unique_ptr<uint8_t[]> stateRecord_;  // the codec's record
    std::unique_ptr<float[]> stateValues_;
    std::unique_ptr<float[]> portsBody_;  // a vector body and one float per parameter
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
    format::NoteGate notesGate_;
};

// Instantiation threading class (never concurrently with the instance's other entries); allocates.
LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
    if (descriptor == nullptr) return nullptr;
    const PluginBinding* binding = gDescriptors.bindingOf(descriptor);
    if (binding == nullptr) return nullptr;
    auto* instance = new (std::nothrow) DspInstance(*binding);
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
// Instantiation threading class (state:threadSafeRestore is not offered).
LV2_State_Status stateSave(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t, const LV2_Feature* const*) {
    if (store == nullptr) return LV2_STATE_ERR_UNKNOWN;
    return static_cast<DspInstance*>(h)->save(store, handle);
}
LV2_State_Status stateRestore(LV2_Handle h, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
    if (retrieve == nullptr) return LV2_STATE_ERR_UNKNOWN;
    return static_cast<DspInstance*>(h)->restore(retrieve, handle);
}
const LV2_State_Interface kStateInterface{stateSave, stateRestore};

// Discovery threading class: any thread, no state.
const void* extensionData(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    return nullptr;
}

}  // namespace

const LV2_Descriptor* dspDescriptor(const PluginBinding& binding) {
    return gDescriptors.get(binding, [](LV2_Descriptor& d, const PluginBinding& b) {
        d.URI = b.identity->plugin->lv2Uri;
        d.instantiate = instantiate;
        d.connect_port = connectPort;
        d.activate = activate;
        d.run = run;
        d.deactivate = deactivate;
        d.cleanup = cleanup;
        d.extension_data = extensionData;
    });
}

}  // namespace lv2
