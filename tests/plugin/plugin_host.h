// Test harness: loads a plug-in binary with dlopen, creates instances through its exported entry
// point with a recording host callback, and drives them only through the AEffect record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tests/common/recording_host.h"
#include "tests/common/signals.h"

// The harness's host, one for the process (RecordingHost::callback reaches it): it records
// what the plug-in asks of the host and answers the version query (2400 unless a test says
// otherwise) and 0 to everything else. Each new PluginInstance clears it.
RecordingHost& harnessHost();

// A binary loaded once per process and kept loaded.
class PluginLibrary {
public:
    static PluginLibrary& load(const std::string& path);
    void* symbol(const char* name) const;
    vst2::EntryProc entry() const;  // VSTPluginMain, else main, as Linux hosts look them up

private:
    PluginLibrary(void* handle, vst2::EntryProc entry) : handle(handle), entry_(entry) {}
    void* handle;
    vst2::EntryProc entry_;
};

// One plug-in instance, closed (effClose) on destruction.
class PluginInstance {
public:
    explicit PluginInstance(const PluginLibrary& library, float rate = 44100.0f, int block = 512);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vst2::AEffect* effect() const { return e; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;
    std::string text(int32_t opcode, int32_t index = 0) const;  // into a 256-byte buffer
    int32_t canDo(const char* what) const;

    void set(int32_t index, float normalised) const { e->setParameter(e, index, normalised); }
    float get(int32_t index) const { return e->getParameter(e, index); }
    // Sets a parameter by its plain value on a row min..max (whole-number rows).
    void setPlain(int32_t index, float plain, float min, float max) const {
        set(index, (plain - min) / (max - min));
    }

    // Hands the events to the plug-in (effProcessEvents) for the next block.
    void sendEvents(const std::vector<vst2::VstMidiEvent>& events);
    // One block through processReplacing (replacing) or process; in and out hold two channels.
    void process(float* const in[2], float* const out[2], int32_t frames, bool replacing = true) const;
    // A mono signal through the plug-in in blocks of `block` frames; returns the left output
    // and checks that the right one equals it.
    std::vector<float> render(const std::vector<float>& input, int block);

private:
    vst2::AEffect* e = nullptr;
    std::vector<vst2::VstMidiEvent> eventStore;
    std::vector<unsigned char> eventList;
};

vst2::VstMidiEvent midiEvent(int32_t position, unsigned char status, unsigned char data1,
                             unsigned char data2, signed char detune = 0);

// The voiced test tone (tests/common/signals.h): voicedTone(hz, frames, rate).
using testsig::voicedTone;
