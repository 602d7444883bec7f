// The test plug-in, its editor and entries (see test_plugin.h).
#include "tests/framework/test_plugin.h"

namespace testplug {

namespace {
const char* const kOffOn[] = {"off", "on"};
const char* const kModes[] = {"M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7",
                              "M8", "M9", "M10", "M11", "M12", "M13", "M14", "M15"};
const char kLongName[] = "A parameter name far longer than thirty-two bytes";
const char kLongLabel[] = "a unit label that is also far longer than thirty-two bytes";
const char kLongText[] =
    "An effect name that runs on well past sixty-four bytes, so every copy must be cut";
}  // namespace

const ParamDescriptor kRows[kNumRows] = {
    {0.25f, 0.0f, 1.0f, "Mix", "", kContinuous, nullptr},
    {50.0f, 0.0f, 100.0f, "Amount", "%", kInteger, nullptr},
    {0.0f, 0.0f, 1.0f, "Switch", "", kEnumerated, kOffOn},
    {0.0f, -60.0f, 12.0f, "Gain", "dB", kGainDb, nullptr},
    {1.0f, 1.0f, 16.0f, "Channel", "", kInteger, nullptr},
    {440.0f, 415.0f, 466.0f, "Tuning", "Hz", kInteger, nullptr},
    {3.0f, 0.0f, 15.0f, "Mode", "", kEnumerated, kModes},
    {0.5f, 0.0f, 1.0f, kLongName, kLongLabel, kContinuous, nullptr},
};

const PluginDescriptor kDescriptor = {
    4, kNumRows, 2, 2, 0x54735031 /* 'TsP1' */,
    kFlagCanMono | kFlagCanReplacing | kFlagWantsEvents | kFlagChannelInsert | kFlagSend,
    "TestPlug", "Test Vendor", "Test Product", 7, vst2::kPlugCategoryEffect, kRows};

const PluginDescriptor kOtherDescriptor = {
    2, kNumRows, 1, 1, 0x54735032 /* 'TsP2' */,
    kFlagIsSynth | kFlagSendsEvents | kFlagReceivesEvents,
    kLongText, kLongText, kLongText, 2, 2, kRows};

std::atomic<int> pluginsAlive{0};
std::atomic<int> editorsAlive{0};

TestPlugin::TestPlugin(vst2::HostCallback host, const PluginDescriptor* d) : PluginBase(host, d) {
    ++pluginsAlive;
    setProgram(0);
    clearLog();
}

TestPlugin::~TestPlugin() { --pluginsAlive; }

void TestPlugin::setParameter(int32_t index, float value) {
    PluginBase::setParameter(index, value);
    if (setCalls < kLogSize) {
        setIndex[setCalls] = index;
        setValue[setCalls] = value;
    }
    ++setCalls;
}

void TestPlugin::processBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing) {
    ++blocks;
    lastFrames = sampleFrames;
    lastReplacing = replacing;
    eventsSeen = 0;
    while (eventQueue.next()) {
        const vst2::VstMidiEvent* e = eventQueue.currentMidi();
        if (eventsSeen < kMaxEvents) events[eventsSeen] = {e->deltaFrames, e->midiData[0]};
        ++eventsSeen;
    }
    const int32_t ins = getAeffect()->numInputs;
    for (int32_t c = 0; c < getAeffect()->numOutputs; ++c) {
        const float* in = inputs[c < ins ? c : ins - 1];
        for (int32_t i = 0; i < sampleFrames; ++i)
            outputs[c][i] = (replacing ? 0.0f : outputs[c][i]) + 2.0f * in[i];
    }
}

TestEditor::TestEditor(vst2::AudioEffect* effect) : AEffEditor(effect) { ++editorsAlive; }
TestEditor::~TestEditor() { --editorsAlive; }

bool TestEditor::getRect(vst2::ERect** r) {
    *r = &rect;
    return true;
}

bool TestEditor::open(void* p) {
    parent = p;
    ++opens;
    return true;
}

int32_t TestEditor::onKeyDown(vst2::VstKeyCode& key) {
    lastKey = key;
    return key.character == 'a' ? 1 : -1;
}

int32_t TestEditor::onKeyUp(vst2::VstKeyCode& key) {
    lastKey = key;
    return key.character == 'a' ? 0 : -1;
}

namespace {
TestPlugin* create(vst2::HostCallback host, const PluginDescriptor* d) {
    if (host == nullptr || host(nullptr, vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    return new TestPlugin(host, d);
}
}  // namespace

vst2::AEffect* VST2_CALL entry(vst2::HostCallback host) {
    TestPlugin* p = create(host, &kDescriptor);
    return p != nullptr ? p->getAeffect() : nullptr;
}

vst2::AEffect* VST2_CALL entryWithEditor(vst2::HostCallback host) {
    TestPlugin* p = create(host, &kDescriptor);
    if (p == nullptr) return nullptr;
    new TestEditor(p);  // registers itself; owned by the plug-in
    return p->getAeffect();
}

vst2::AEffect* VST2_CALL entryOther(vst2::HostCallback host) {
    TestPlugin* p = create(host, &kOtherDescriptor);
    return p != nullptr ? p->getAeffect() : nullptr;
}

}  // namespace testplug
