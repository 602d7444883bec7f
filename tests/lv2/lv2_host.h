// Test host for Cantorix.lv2: loads the bundle with lilv as a host does, maps URIDs, builds
// MIDI atom sequences, and runs instances through the plug-in's LV2 entry points only.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

// The URID map every test instance gets (one per process; any thread in these tests).
class UridMap {
public:
    static UridMap& get();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* feature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    UridMap();
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

// The mono plug-in of the same bundle.
constexpr char kMonoUri[] = "https://velmora.example/plugins/cantorix-mono";

// The world with only our bundle loaded (from CANTORIX_LV2_BUNDLE).
class Lv2World {
public:
    static Lv2World& get();
    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }  // the stereo plug-in
    const LilvPlugin* plugin(const char* uri) const;      // any of the bundle's, or null
    LilvNode* uri(const char* text) const { return lilv_new_uri(world_, text); }

private:
    Lv2World();
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
};

// One timed MIDI message of up to three bytes.
struct TimedMidi {
    int64_t frame;
    std::vector<uint8_t> bytes;
};

// An atom sequence buffer as a host fills the MIDI input port. `raw` gives tests the bytes.
class AtomSequence {
public:
    explicit AtomSequence(size_t capacity = 8192);
    void clear();  // an empty sequence of frame time
    void add(int64_t frame, LV2_URID type, const void* body, uint32_t size);
    void addMidi(const TimedMidi& m);
    // As a host hands an output port to the plug-in: no events, its capacity in atom.size.
    void prepareOutput();
    // The MIDI events of the sequence, their frames plus `offset`; fails the test when the
    // sequence is not a well-formed sequence of frame time.
    void readMidi(int64_t offset, std::vector<TimedMidi>& out);
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(buffer_.data()); }
    std::vector<uint64_t>& raw() { return buffer_; }

private:
    std::vector<uint64_t> buffer_;  // 8-byte aligned
};

// One instance of the plug-in with every port connected: audio buffers, the MIDI sequence, a
// float per control port (plain values, preset to the port defaults), the display outputs.
// The mono plug-in's ports in and out stand in for in_l and out_l.
class Lv2Instance {
public:
    explicit Lv2Instance(double rate = 44100.0, int32_t maxBlock = 4096,
                         const char* uri = CANTORIX_LV2_URI);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;
    bool ok() const { return instance_ != nullptr; }
    LilvInstance* instance() const { return instance_; }

    // The control port with this symbol (input or output), or -1.
    int32_t port(const char* symbol) const;
    float& control(const char* symbol);
    float& control(uint32_t port) { return controls_[port]; }
    AtomSequence& midi() { return midi_; }
    // The MIDI output port's events (frames from the start of render()), or -1 for its index
    // when the plug-in has no MIDI output.
    const std::vector<TimedMidi>& midiOutput() const { return midiOutput_; }
    int32_t midiOutputPort() const { return midiOutPort_; }
    uint32_t numPorts() const { return numPorts_; }

    // Runs `input` (mono, to both inputs) in blocks; MIDI events (frames from the start) go
    // into the block they fall in. Returns the left output and checks that right equals left
    // (when there is a right output); what the MIDI output sent is in midiOutput() afterwards.
    std::vector<float> render(const std::vector<float>& input, int block,
                              const std::vector<TimedMidi>& events = {});
    void run(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames);

private:
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    uint32_t numPorts_ = 0;
    std::vector<float> controls_;
    AtomSequence midi_;
    AtomSequence midiOut_{16384};
    std::vector<TimedMidi> midiOutput_;
    int32_t audio_[4] = {-1, -1, -1, -1};  // in_l in_r out_l out_r
    int32_t midiPort_ = -1;
    int32_t midiOutPort_ = -1;
};
