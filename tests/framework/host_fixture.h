// A host's side of one plug-in instance for the framework tests: creates the plug-in through an
// entry function with a RecordingHost, reaches it only through the AEffect record (dispatcher
// and function pointers), and closes it through the close opcode at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/recording_host.h"
#include "tests/framework/test_plugin.h"

class Hosted {
public:
    explicit Hosted(vst2::EntryProc entryProc = &testplug::entry) : effect(entryProc(&RecordingHost::callback)) {
        if (effect != nullptr) effect->user = &host;
    }
    ~Hosted() {
        if (effect != nullptr) dispatch(vst2::kEffClose);
    }
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void set(int32_t index, float value) { effect->setParameter(effect, index, value); }
    float get(int32_t index) { return effect->getParameter(effect, index); }

    // A text opcode answered into a heap buffer of exactly `size` bytes (so a write past it is
    // caught by the address sanitizer), pre-filled with 'x'. Checks the text is terminated.
    std::string text(int32_t opcode, int32_t index, int size, intptr_t value = 0, intptr_t* result = nullptr) {
        std::unique_ptr<char[]> buffer(new char[size]);
        std::memset(buffer.get(), 'x', size);
        const intptr_t r = dispatch(opcode, index, value, buffer.get());
        if (result != nullptr) *result = r;
        EXPECT_NE(std::memchr(buffer.get(), 0, size), nullptr) << "opcode " << opcode << " left no terminator";
        return std::string(buffer.get(), strnlen(buffer.get(), size));
    }
    std::string programName() { return text(vst2::kEffGetProgramName, 0, vst2::kProgramNameSize); }
    std::string display(int32_t index) { return text(vst2::kEffGetParamDisplay, index, vst2::kParamTextSize); }

    // The object behind the record, for reading state that the binary interface does not show.
    testplug::TestPlugin& plugin() { return *testplug::pluginOf(effect); }

    RecordingHost host;
    vst2::AEffect* effect;
};

// A VstEvents list in a heap block of exactly its size, holding copies of the given events.
class EventList {
public:
    explicit EventList(std::vector<vst2::VstMidiEvent> events)
        : entries(std::move(events)),
          storage(new unsigned char[offsetof(vst2::VstEvents, events) + entries.size() * sizeof(void*)]) {
        auto* header = reinterpret_cast<vst2::VstEvents*>(storage.get());
        header->numEvents = static_cast<int32_t>(entries.size());
        header->reserved = 0;
        auto** slots = reinterpret_cast<vst2::VstEvent**>(storage.get() + offsetof(vst2::VstEvents, events));
        for (size_t i = 0; i < entries.size(); ++i) slots[i] = reinterpret_cast<vst2::VstEvent*>(&entries[i]);
    }
    vst2::VstEvents* get() { return reinterpret_cast<vst2::VstEvents*>(storage.get()); }
    void setCount(int32_t n) { get()->numEvents = n; }
    void setNull(size_t i) {
        reinterpret_cast<vst2::VstEvent**>(storage.get() + offsetof(vst2::VstEvents, events))[i] = nullptr;
    }

    static vst2::VstMidiEvent midi(int32_t delta, unsigned char status, unsigned char d1 = 60, unsigned char d2 = 100) {
        vst2::VstMidiEvent e{};
        e.type = vst2::kEventTypeMidi;
        e.byteSize = sizeof e;
        e.deltaFrames = delta;
        e.midiData[0] = status;
        e.midiData[1] = d1;
        e.midiData[2] = d2;
        return e;
    }
    static vst2::VstMidiEvent sysex(int32_t delta) {
        vst2::VstMidiEvent e = midi(delta, 0xF0);
        e.type = vst2::kEventTypeSysEx;
        return e;
    }

private:
    std::vector<vst2::VstMidiEvent> entries;
    std::unique_ptr<unsigned char[]> storage;
};
