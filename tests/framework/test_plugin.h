// A small plug-in built on PluginBase for driving the framework as a host does: a descriptor
// with a row of every kind (plus rows for the mapping edge cases), a block routine that records
// what it saw, an optional editor that records the editor opcodes, and entry functions that
// create them the way a plug-in binary's entry does.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vst2/audioeffect.h"
#include "vst/pluginbase.h"

namespace testplug {

// Rows of kDescriptor.
enum Row : int32_t {
    kMix = 0,  // kContinuous 0..1, default 0.25
    kAmount,   // kInteger 0..100, default 50, label "%"
    kSwitch,   // kEnumerated 0..1 "off" "on", default 0
    kGain,     // kGainDb -60..+12 dB, default 0 dB
    kChannel,  // kInteger 1..16, default 1
    kTuning,   // kInteger 415..466, default 440
    kMode,     // kEnumerated 0..15 "M0".."M15", default 3
    kLong,     // kContinuous, name and label longer than any host buffer
    kNumRows
};

extern const ParamDescriptor kRows[kNumRows];
// 4 programs, 2 in / 2 out, can mono + replacing, wants events, channel insert, send.
extern const PluginDescriptor kDescriptor;
// 2 programs, 1 in / 1 out, synth, sends and receives events; names longer than any buffer.
extern const PluginDescriptor kOtherDescriptor;

// Objects alive, for checking that close and the effect's destruction delete what they own.
extern std::atomic<int> pluginsAlive;
extern std::atomic<int> editorsAlive;

struct SeenEvent {
    int32_t deltaFrames;
    unsigned char status;
};

class TestPlugin : public PluginBase {
public:
    TestPlugin(vst2::HostCallback host, const PluginDescriptor* d);
    ~TestPlugin() override;

    void setParameter(int32_t index, float value) override;
    void processBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing) override;

    // What the overridden setParameter saw since the last clearLog().
    static constexpr int kLogSize = 64;
    int setCalls = 0;
    int32_t setIndex[kLogSize] = {};
    float setValue[kLogSize] = {};
    void clearLog() { setCalls = 0; }

    // What the last block saw.
    int blocks = 0;
    int32_t lastFrames = -1;
    bool lastReplacing = false;
    static constexpr int kMaxEvents = 16;
    int eventsSeen = 0;
    SeenEvent events[kMaxEvents] = {};

    // Access to protected parts for the tests.
    using PluginBase::currentValues;
    using PluginBase::plainValue;
    using PluginBase::programRecord;
};

class TestEditor : public vst2::AEffEditor {
public:
    explicit TestEditor(vst2::AudioEffect* effect);
    ~TestEditor() override;

    bool getRect(vst2::ERect** r) override;
    bool open(void* parent) override;
    void close() override { ++closes; }
    void idle() override { ++idles; }
    // Uses the character 'a' only.
    int32_t onKeyDown(vst2::VstKeyCode& key) override;
    int32_t onKeyUp(vst2::VstKeyCode& key) override;
    void setKnobMode(int32_t mode) override { knobMode = mode; }

    vst2::ERect rect{0, 0, 293, 439};
    void* parent = nullptr;
    int opens = 0, closes = 0, idles = 0;
    int32_t knobMode = -1;
    vst2::VstKeyCode lastKey{};
};

// Entries: ask the host for its version, create nothing when it answers 0.
vst2::AEffect* VST2_CALL entry(vst2::HostCallback host);            // kDescriptor, no editor
vst2::AEffect* VST2_CALL entryWithEditor(vst2::HostCallback host);  // kDescriptor and a TestEditor
vst2::AEffect* VST2_CALL entryOther(vst2::HostCallback host);       // kOtherDescriptor

inline TestPlugin* pluginOf(vst2::AEffect* e) { return static_cast<TestPlugin*>(static_cast<vst2::AudioEffect*>(e->object)); }
inline TestEditor* editorOf(vst2::AEffect* e) { return static_cast<TestEditor*>(pluginOf(e)->getEditor()); }

}  // namespace testplug
