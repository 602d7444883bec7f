// Test host for Cantorix.lv2 over lilv.
#include "lv2_host.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

UridMap& UridMap::get() {
    static UridMap map;
    return map;
}

UridMap::UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) {
        return static_cast<UridMap*>(h)->map(uri);
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID u) {
        return static_cast<UridMap*>(h)->unmap(u);
    };
}

LV2_URID UridMap::map(const char* uri) {
    for (size_t i = 0; i < uris_.size(); ++i)
        if (uris_[i] == uri) return LV2_URID(i + 1);
    uris_.emplace_back(uri);
    return LV2_URID(uris_.size());
}

const char* UridMap::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

Lv2World& Lv2World::get() {
    static Lv2World world;
    return world;
}

Lv2World::Lv2World() {
    world_ = lilv_world_new();
    std::string bundle = std::string("file://") + CANTORIX_LV2_BUNDLE + "/";
    LilvNode* node = lilv_new_uri(world_, bundle.c_str());
    lilv_world_load_specifications(world_);
    lilv_world_load_bundle(world_, node);
    lilv_node_free(node);
    LilvNode* uri = lilv_new_uri(world_, CANTORIX_LV2_URI);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
}

const LilvPlugin* Lv2World::plugin(const char* uri) const {
    LilvNode* node = lilv_new_uri(world_, uri);
    const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return p;
}

AtomSequence::AtomSequence(size_t capacity) : buffer_((capacity + 7) / 8, 0) { clear(); }

void AtomSequence::clear() {
    LV2_Atom_Sequence* s = sequence();
    s->atom.type = UridMap::get().map(LV2_ATOM__Sequence);
    s->atom.size = sizeof(LV2_Atom_Sequence_Body);
    s->body.unit = 0;
    s->body.pad = 0;
}

void AtomSequence::add(int64_t frame, LV2_URID type, const void* body, uint32_t size) {
    LV2_Atom_Sequence* s = sequence();
    const size_t used = sizeof(LV2_Atom) + s->atom.size;
    const size_t need = sizeof(LV2_Atom_Event) + ((size + 7u) & ~7u);
    if (used + need > buffer_.size() * 8) {
        ADD_FAILURE() << "atom sequence full";
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(buffer_.data()) + used;
    LV2_Atom_Event ev{};
    ev.time.frames = frame;
    ev.body.type = type;
    ev.body.size = size;
    std::memcpy(bytes, &ev, sizeof ev);
    std::memset(bytes + sizeof ev, 0, need - sizeof ev);
    if (size > 0) std::memcpy(bytes + sizeof ev, body, size);
    s->atom.size += uint32_t(need);
}

void AtomSequence::addMidi(const TimedMidi& m) {
    add(m.frame, UridMap::get().map(LV2_MIDI__MidiEvent), m.bytes.data(),
        uint32_t(m.bytes.size()));
}

void AtomSequence::prepareOutput() {
    LV2_Atom_Sequence* s = sequence();
    s->atom.type = 0;
    s->atom.size = uint32_t(buffer_.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
}

void AtomSequence::readMidi(int64_t offset, std::vector<TimedMidi>& out) {
    const LV2_Atom_Sequence* s = sequence();
    ASSERT_EQ(s->atom.type, UridMap::get().map(LV2_ATOM__Sequence));
    ASSERT_GE(s->atom.size, sizeof(LV2_Atom_Sequence_Body));
    ASSERT_LE(s->atom.size + sizeof(LV2_Atom), buffer_.size() * sizeof(uint64_t));
    ASSERT_EQ(s->body.unit, 0u);  // frames
    const LV2_URID midiType = UridMap::get().map(LV2_MIDI__MidiEvent);
    int64_t last = 0;
    LV2_ATOM_SEQUENCE_FOREACH(s, ev) {
        ASSERT_EQ(ev->body.type, midiType);
        ASSERT_GE(ev->time.frames, last) << "events out of order";
        last = ev->time.frames;
        const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
        out.push_back(TimedMidi{ev->time.frames + offset,
                                std::vector<uint8_t>(bytes, bytes + ev->body.size)});
    }
}

Lv2Instance::Lv2Instance(double rate, int32_t maxBlock, const char* uri) {
    const LilvPlugin* plugin = Lv2World::get().plugin(uri);
    plugin_ = plugin;
    if (plugin == nullptr) {
        ADD_FAILURE() << "the bundle has no plug-in " << uri;
        return;
    }
    static int32_t block;
    block = maxBlock;
    static LV2_Feature mapFeature{LV2_URID__map, nullptr};
    mapFeature.data = UridMap::get().feature();
    static LV2_Options_Option options[2];
    options[0] = LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0,
                                    UridMap::get().map(LV2_BUF_SIZE__maxBlockLength),
                                    sizeof(int32_t), UridMap::get().map(LV2_ATOM__Int), &block};
    options[1] = LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    static LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, nullptr};
    instance_ = lilv_plugin_instantiate(plugin, rate, features);
    if (instance_ == nullptr) {
        ADD_FAILURE() << "instantiate failed";
        return;
    }
    numPorts_ = lilv_plugin_get_num_ports(plugin);
    controls_.assign(numPorts_, 0.0f);
    std::vector<float> defaults(numPorts_, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    LilvWorld* w = Lv2World::get().world();
    LilvNode* controlClass = lilv_new_uri(w, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(w, LV2_ATOM__AtomPort);
    LilvNode* outputClass = lilv_new_uri(w, LV2_CORE__OutputPort);
    const char* audioSymbols[4] = {"in_l", "in_r", "out_l", "out_r"};
    const char* monoSymbols[4] = {"in", "", "out", ""};
    for (uint32_t i = 0; i < numPorts_; ++i) {
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin, i);
        const char* sym = lilv_node_as_string(lilv_port_get_symbol(plugin, p));
        if (lilv_port_is_a(plugin, p, controlClass)) {
            controls_[i] = defaults[i];
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        } else if (lilv_port_is_a(plugin, p, atomClass) && lilv_port_is_a(plugin, p, outputClass)) {
            midiOutPort_ = int32_t(i);
            lilv_instance_connect_port(instance_, i, midiOut_.sequence());
        } else if (lilv_port_is_a(plugin, p, atomClass)) {
            midiPort_ = int32_t(i);
            lilv_instance_connect_port(instance_, i, midi_.sequence());
        }
        for (int k = 0; k < 4; ++k)
            if (std::strcmp(sym, audioSymbols[k]) == 0 || std::strcmp(sym, monoSymbols[k]) == 0)
                audio_[k] = int32_t(i);
    }
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(outputClass);
    lilv_instance_activate(instance_);
}

Lv2Instance::~Lv2Instance() {
    if (instance_ == nullptr) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

int32_t Lv2Instance::port(const char* symbol) const {
    const LilvPlugin* plugin = plugin_;
    LilvNode* s = lilv_new_string(Lv2World::get().world(), symbol);
    const LilvPort* p = lilv_plugin_get_port_by_symbol(plugin, s);
    lilv_node_free(s);
    return p != nullptr ? int32_t(lilv_port_get_index(plugin, p)) : -1;
}

float& Lv2Instance::control(const char* symbol) {
    const int32_t p = port(symbol);
    if (p < 0) {
        ADD_FAILURE() << "no port " << symbol;
        std::abort();
    }
    return controls_[size_t(p)];
}

void Lv2Instance::run(const float* inL, const float* inR, float* outL, float* outR,
                      uint32_t frames) {
    void* buffers[4] = {const_cast<float*>(inL), const_cast<float*>(inR), outL, outR};
    midiOut_.prepareOutput();
    for (int k = 0; k < 4; ++k)
        if (audio_[k] >= 0) lilv_instance_connect_port(instance_, uint32_t(audio_[k]), buffers[k]);
    lilv_instance_run(instance_, frames);
}

std::vector<float> Lv2Instance::render(const std::vector<float>& input, int block,
                                       const std::vector<TimedMidi>& events) {
    std::vector<float> result(input.size());
    const size_t size = size_t(block);
    std::vector<float> l(size), r(size), ol(size), orr(size);
    midiOutput_.clear();
    for (size_t pos = 0; pos < input.size(); pos += size_t(block)) {
        const int n = int(std::min(input.size() - pos, size_t(block)));
        for (int i = 0; i < n; ++i) l[size_t(i)] = r[size_t(i)] = input[pos + size_t(i)];
        midi_.clear();
        for (const TimedMidi& e : events)
            if (e.frame >= int64_t(pos) && e.frame < int64_t(pos) + n)
                midi_.addMidi(TimedMidi{e.frame - int64_t(pos), e.bytes});
        run(l.data(), r.data(), ol.data(), orr.data(), uint32_t(n));
        if (midiOutPort_ >= 0) midiOut_.readMidi(int64_t(pos), midiOutput_);
        for (int i = 0; i < n; ++i) {
            result[pos + size_t(i)] = ol[size_t(i)];
            if (audio_[3] >= 0 && std::memcmp(&ol[size_t(i)], &orr[size_t(i)], sizeof(float)) != 0) {
                ADD_FAILURE() << "left and right differ at frame " << pos + size_t(i);
                return result;
            }
        }
    }
    return result;
}
