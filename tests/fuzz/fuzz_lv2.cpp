// Fuzzer of the LV2 entry points of Cantorix.lv2's DSP binary (its lv2_descriptor, linked in):
// instantiation with any sample rate and block-length option, then any sequence of port
// connections (also out of range, late, or back to null), control values (any float bits),
// activation changes and runs of 0 to 10000 frames with raw bytes as the MIDI atom sequence.
// Every buffer is allocated at its exact size, so the sanitizers see a read beyond it. After
// each run the display outputs must lie in their declared ranges, and the audio outputs must be
// finite while the inputs are.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "src/lv2/cantorix_lv2.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

class Map {
public:
    LV2_URID map(const char* uri) {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return LV2_URID(i + 1);
        uris.emplace_back(uri);
        return LV2_URID(uris.size());
    }
    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle h, const char* uri) {
                             return static_cast<Map*>(h)->map(uri);
                         }};

private:
    std::vector<std::string> uris;
};

constexpr double kRates[] = {44100.0, 48000.0, 8000.0, 192000.0, 0.0, -1.0, 1e9, NAN};

// Audio buffer k (0, 1: inputs; 2, 3: outputs) and the plug-in's port for it, if it has one.
bool audioPort(const lv2::PluginBinding& b, int k) {
    return k < 2 ? k < b.identity->numAudioInputs : k - 2 < b.identity->numAudioOutputs;
}
uint32_t audioPortIndex(const lv2::PluginBinding& b, int k) {
    return k < 2 ? uint32_t(k) : b.firstOutput() + uint32_t(k - 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    static Map map;
    // The stereo plug-in, the mono one, and an index past the last (no descriptor).
    const uint8_t index = in.u8() % 3;
    const lv2::PluginBinding& b = index == 1 ? cantorixMonoLv2Binding() : cantorixLv2Binding();
    const LV2_Descriptor* d = lv2_descriptor(index);
    if (d == nullptr) return 0;

    const uint8_t setup = in.u8();
    const double rate = kRates[setup % 8];
    int32_t maxBlock = in.i32();
    LV2_Options_Option options[2] = {
        {LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__maxBlockLength),
         (setup & 0x10) ? 2u : uint32_t(sizeof(int32_t)), map.map(LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature* features[] = {(setup & 0x20) ? nullptr : &mapFeature,
                                     (setup & 0x40) ? &optionsFeature : nullptr, nullptr};
    if (features[0] == nullptr) {
        features[0] = features[1];
        features[1] = nullptr;
    }
    LV2_Handle h = d->instantiate(d, rate, "/nonexistent/", features);
    if (h == nullptr) return 0;

    const uint32_t ports = b.numPorts();
    std::vector<float> controls(ports, 0.0f);
    for (uint32_t i = b.firstParameter(); i < b.firstDisplay(); ++i)
        controls[i] = b.parameters->info(int32_t(i - b.firstParameter())).defaultValue;
    std::vector<float> display(b.numDisplay(), 0.0f);
    for (uint32_t i = b.firstParameter(); i < b.firstDisplay(); ++i) d->connect_port(h, i, &controls[i]);
    for (uint32_t i = 0; i < b.numDisplay(); ++i) d->connect_port(h, b.firstDisplay() + i, &display[i]);
    std::vector<float> audio[4];
    for (auto& a : audio) a.assign(8, 0.0f);
    bool finiteInput = true;
    std::unique_ptr<uint64_t[]> midi;
    // The MIDI output's buffer: the host gives its capacity before each run (any, here).
    constexpr size_t kMidiOutWords = 512;
    std::unique_ptr<uint64_t[]> midiOut(new uint64_t[kMidiOutWords]());
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(midiOut.get());
    d->connect_port(h, b.midiOutputPort(), midiOut.get());
    bool midiOutConnected = true;  // a host may leave the port unconnected: nothing is written then
    const LV2_URID sequence = map.map(LV2_ATOM__Sequence);
    const LV2_URID midiEvent = map.map(LV2_MIDI__MidiEvent);

    if (setup & 0x80) d->activate(h);
    for (int step = 0; step < 48 && !in.empty(); ++step) {
        switch (in.u8() % 6) {
            case 0: {  // a control value, any bits
                const uint32_t p = b.firstParameter() + in.u8() % uint32_t(b.parameters->count());
                controls[p] = in.f32();
                break;
            }
            case 1: {  // a connection anywhere, to null or to a control float (the MIDI output
                       // to its own buffer: a float cannot hold an atom sequence)
                const uint32_t p = in.u8();
                void* to = p == b.midiOutputPort() ? static_cast<void*>(midiOut.get())
                                                   : static_cast<void*>(&controls[p % ports]);
                const bool none = (in.u8() & 1) != 0;
                d->connect_port(h, p, none ? nullptr : to);
                if (p == b.midiOutputPort()) midiOutConnected = !none;
                break;
            }
            case 2:
                d->activate(h);
                break;
            case 3:
                d->deactivate(h);
                break;
            case 4: {  // MIDI: raw events after a sequence header, in an exactly sized buffer
                const size_t bytes = 16 + 8 * size_t(in.u8() % 32);
                midi.reset(new uint64_t[bytes / 8]);
                in.bytes(midi.get(), bytes);
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi.get());
                seq->atom.size = uint32_t(bytes - sizeof(LV2_Atom));
                if ((seq->atom.type & 7) != 0) seq->atom.type = sequence;
                if ((seq->body.unit & 3) != 0) seq->body.unit = 0;
                // Mostly MIDI events, so that the plug-in's MIDI handling is reached.
                size_t at = sizeof(LV2_Atom_Sequence);
                while (at + sizeof(LV2_Atom_Event) <= bytes) {
                    auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(midi.get()) + at);
                    if ((ev->body.type & 3) != 0) ev->body.type = midiEvent;
                    if ((ev->body.size & 0xF0) != 0) ev->body.size &= 3;
                    ev->time.frames &= (ev->time.frames & (int64_t(1) << 62)) ? ~int64_t(0) : 0x7FF;
                    at += sizeof(LV2_Atom_Event) + ((ev->body.size + 7u) & ~7u);
                }
                d->connect_port(h, b.midiPort(), (in.u8() & 7) ? midi.get() : nullptr);
                break;
            }
            case 5: {  // a run
                const uint16_t r = in.u16();
                const uint32_t frames = (r & 0x8000) ? ((r & 0x4000) ? 10000u : 0u) : r % 2048u;
                const uint8_t which = in.u8();
                finiteInput = true;
                // audio[0..1]: the inputs, audio[2..3]: the outputs, as far as the plug-in has
                // the ports (the mono one has one of each).
                for (int k = 0; k < 4; ++k) {
                    audio[k].assign(frames > 0 ? frames : 1, 0.0f);
                    if (k < 2)
                        for (uint32_t i = 0; i < frames; ++i)
                            audio[k][i] = 0.5f * std::sin(0.03f * float(i) * float(k + 1));
                    if (!audioPort(b, k)) continue;
                    d->connect_port(h, audioPortIndex(b, k),
                                    (which >> k) & 1 ? nullptr : audio[k].data());
                }
                if (which & 0x10) {  // hostile input samples
                    const float v = in.f32();
                    if (frames > 0) audio[0][frames / 2] = v;
                    finiteInput = std::isfinite(v) && std::fabs(v) < 1e6f;
                }
                if (which & 0x20) d->connect_port(h, b.firstOutput(), audio[0].data());  // in place
                // The output's capacity: all of its buffer, or (0x40) a few bytes, down to none.
                const uint32_t capacity = (which & 0x40) ? uint32_t(r & 0x3F)
                                                         : uint32_t(kMidiOutWords * 8 - sizeof(LV2_Atom));
                out->atom.type = 0;
                out->atom.size = capacity;
                d->run(h, frames);
                // What the plug-in wrote: within the capacity, a sequence of whole MIDI events.
                if (out->atom.size > capacity) fuzz::finding("MIDI output past its capacity");
                if (!midiOutConnected) {
                    if (out->atom.size != capacity || out->atom.type != 0)
                        fuzz::finding("an unconnected MIDI output written");
                } else if (out->atom.type == sequence && out->atom.size >= sizeof(LV2_Atom_Sequence_Body)) {
                    LV2_ATOM_SEQUENCE_FOREACH(out, ev) {
                        if (ev->body.type != midiEvent || ev->body.size < 2 || ev->body.size > 3 ||
                            ev->time.frames < 0 || ev->time.frames >= int64_t(frames > 0 ? frames : 1))
                            fuzz::finding("a MIDI output event out of its block or malformed");
                    }
                } else if (out->atom.size != 0) {
                    fuzz::finding("MIDI output neither a sequence nor empty");
                }
                for (uint32_t i = 0; i < b.numDisplay(); ++i) {
                    const lv2::DisplayPortInfo& info = b.display->info(int32_t(i));
                    if (!(display[i] >= info.minimum && display[i] <= info.maximum))
                        fuzz::finding("a display output outside its range");
                }
                if (finiteInput && !(which & 0x20))
                    for (int k = 2; k < 4; ++k)
                        if (audioPort(b, k) && !((which >> k) & 1))
                            for (uint32_t i = 0; i < frames; ++i)
                                if (!std::isfinite(audio[k][i])) fuzz::finding("output not finite");
                break;
            }
        }
    }
    d->deactivate(h);
    d->cleanup(h);
    return 0;
}
