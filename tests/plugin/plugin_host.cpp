// Test harness: dlopen, a recording host callback, and AEffect helpers.
#include "plugin_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "tests/common/vst2_loader.h"

using namespace vst2;

RecordingHost& harnessHost() {
    static RecordingHost* host = [] {
        auto* h = new RecordingHost();  // lives as long as the loaded plug-ins may call it
        h->answer = 0;
        return h;
    }();
    return *host;
}

PluginLibrary& PluginLibrary::load(const std::string& path) {
    static std::map<std::string, std::unique_ptr<PluginLibrary>> loaded;
    auto& slot = loaded[path];
    if (!slot) {
        const vst2test::Vst2Library lib = vst2test::openVst2(path.c_str());
        if (!lib.handle) {
            ADD_FAILURE() << lib.error;
            std::abort();
        }
        slot.reset(new PluginLibrary(lib.handle, lib.entry));
    }
    return *slot;
}

void* PluginLibrary::symbol(const char* name) const { return dlsym(handle, name); }

EntryProc PluginLibrary::entry() const { return entry_; }

PluginInstance::PluginInstance(const PluginLibrary& library, float rate, int block) {
    harnessHost().clear();
    e = library.entry()(&RecordingHost::callback);
    if (!e) {
        ADD_FAILURE() << "the entry point returned no plug-in";
        std::abort();
    }
    dispatch(kEffOpen);
    dispatch(kEffSetSampleRate, 0, 0, nullptr, rate);
    dispatch(kEffSetBlockSize, 0, block);
    dispatch(kEffMainsChanged, 0, 1);
}

PluginInstance::~PluginInstance() {
    dispatch(kEffMainsChanged, 0, 0);
    dispatch(kEffClose);
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) const {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(int32_t opcode, int32_t index) const {
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    return buffer;
}

int32_t PluginInstance::canDo(const char* what) const {
    std::string copy = what;
    return static_cast<int32_t>(dispatch(kEffCanDo, 0, 0, &copy[0]));
}

void PluginInstance::sendEvents(const std::vector<VstMidiEvent>& events) {
    eventStore = events;
    const size_t header = offsetof(VstEvents, events);
    eventList.assign(header + sizeof(VstEvent*) * (events.size() + 2), 0);
    auto* list = reinterpret_cast<VstEvents*>(eventList.data());
    list->numEvents = static_cast<int32_t>(events.size());
    auto** pointers = reinterpret_cast<VstEvent**>(eventList.data() + header);
    for (size_t i = 0; i < eventStore.size(); ++i)
        pointers[i] = reinterpret_cast<VstEvent*>(&eventStore[i]);
    dispatch(kEffProcessEvents, 0, 0, list);
}

void PluginInstance::process(float* const in[2], float* const out[2], int32_t frames,
                             bool replacing) const {
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    if (replacing)
        e->processReplacing(e, ins, outs, frames);
    else
        e->process(e, ins, outs, frames);
}

std::vector<float> PluginInstance::render(const std::vector<float>& input, int block) {
    std::vector<float> result(input.size());
    std::vector<float> l(block), r(block), ol(block), orr(block);
    for (size_t pos = 0; pos < input.size(); pos += size_t(block)) {
        const int n = static_cast<int>(std::min(input.size() - pos, size_t(block)));
        for (int i = 0; i < n; ++i) l[i] = r[i] = input[pos + size_t(i)];
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        process(in, out, n);
        for (int i = 0; i < n; ++i) {
            result[pos + size_t(i)] = ol[i];
            if (std::memcmp(&ol[i], &orr[i], sizeof(float)) != 0) {
                ADD_FAILURE() << "left and right differ at frame " << pos + size_t(i);
                return result;
            }
        }
    }
    return result;
}

VstMidiEvent midiEvent(int32_t position, unsigned char status, unsigned char data1,
                       unsigned char data2, signed char detune) {
    VstMidiEvent m{};
    m.type = kEventTypeMidi;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = position;
    m.midiData[0] = status;
    m.midiData[1] = data1;
    m.midiData[2] = data2;
    m.detune = detune;
    return m;
}
