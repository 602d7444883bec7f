// Fuzzer of the VST 3 module's host inputs: the plug-in created through the module's own
// GetPluginFactory, then a sequence of host calls chosen by the bytes, in any order: setup with
// any rate, block size and sample size, activation and processing switched on and off, bus
// arrangements of any kind, process with any frame count, buffers present or null, parameter
// changes for any ID (own, MIDI-mapped, unknown) at any offset with any value, events of any
// type and content, parameter values and texts for any ID, value and text, state loads of any
// bytes (and of a saved state with one byte changed), MIDI mapping queries and interface
// queries with any identifier. The output of every block must stay finite.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vst3/vst3_abi.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/vst3/host_objects.h"

extern "C" vst3::IPluginFactory* GetPluginFactory();

using namespace vst3;

namespace {

constexpr int32_t kMaxFrames = 4096;

double anyValue(fuzz::Input& in) {
    const uint8_t shape = in.u8();
    if (shape < 160) return (shape % 65) / 64.0;
    if (shape < 200) return in.take<double>();  // anything: NaN, infinities, huge, negative
    return static_cast<double>(in.f32());
}

ParamID anyId(fuzz::Input& in) {
    const uint8_t shape = in.u8();
    if (shape < 150) return shape % 40;               // own IDs and a few past them
    if (shape < 220) return 0x10000u + (shape % 60);  // MIDI-mapped and past them
    return static_cast<ParamID>(in.i32());
}

struct Host {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IMidiMapping* mapping = nullptr;
    testhost::HostApplication app;
    std::vector<float> input[2], output[2];
    double phase = 0.0;

    void block(fuzz::Input& in, int32_t frames, bool nullBuffers) {
        testhost::ParameterChanges changes;
        for (int q = in.u8() % 6; q > 0; --q) {
            const ParamID id = anyId(in);
            for (int p = in.u8() % 5; p > 0; --p) {
                const int32_t offset = in.u8() < 230 ? int32_t(in.u16() % (frames + 2)) : in.i32();
                changes.add(id, offset, anyValue(in));
            }
        }
        testhost::EventList events;
        for (int k = in.u8() % 10; k > 0; --k) {
            Event e;
            in.bytes(&e, sizeof e);
            const uint8_t shape = in.u8();
            if (shape < 200) {
                e.busIndex = shape < 190 ? 0 : e.busIndex;
                e.type = shape & 1 ? kNoteOffEvent : kNoteOnEvent;
                e.sampleOffset = shape < 170 ? int32_t(uint32_t(e.sampleOffset) % uint32_t(frames + 1)) : e.sampleOffset;
                if (e.type == kNoteOnEvent && shape < 150) {
                    e.noteOn.channel = int16_t(e.noteOn.channel & 15);
                    e.noteOn.pitch = int16_t(e.noteOn.pitch & 127);
                    e.noteOn.velocity = (in.u8() % 128) / 127.0f;
                }
            } else if (e.type == kDataEvent) {
                e.data.bytes = nullptr;  // no record here points anywhere
            }
            events.events.push_back(e);
        }
        for (int32_t i = 0; i < frames; ++i) {
            phase += 220.0 / 44100.0;
            phase -= std::floor(phase);
            input[0][size_t(i)] = input[1][size_t(i)] = phase < 0.5 ? 0.4f : -0.4f;
        }
        float* ins[2] = {input[0].data(), input[1].data()};
        float* outs[2] = {output[0].data(), output[1].data()};
        AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = nullBuffers ? nullptr : ins;
        outBus.channelBuffers32 = nullBuffers ? nullptr : outs;
        ProcessData d{};
        d.symbolicSampleSize = in.u8() < 250 ? kSample32 : kSample64;
        d.numSamples = frames;
        d.numInputs = d.numOutputs = 1;
        d.inputs = &inBus;
        d.outputs = &outBus;
        d.inputParameterChanges = &changes;
        d.inputEvents = &events;
        processor->process(d);
        if (!nullBuffers && d.symbolicSampleSize == kSample32) {
            for (int c = 0; c < 2; ++c)
                for (int32_t i = 0; i < frames; ++i)
                    if (!std::isfinite(output[c][size_t(i)])) fuzz::finding("non-finite output");
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    IPluginFactory* factory = GetPluginFactory();
    PClassInfo info{};
    if (factory->getClassInfo(0, &info) != kResultOk) fuzz::finding("no class");
    void* p = nullptr;
    if (factory->createInstance(reinterpret_cast<const char*>(info.cid),
                                reinterpret_cast<const char*>(iid::IComponent.bytes), &p) != kResultOk)
        fuzz::finding("no instance");
    Host h;
    h.component = static_cast<IComponent*>(p);
    if (h.component->initialize(&h.app) != kResultOk) fuzz::finding("initialize");
    h.component->queryInterface(reinterpret_cast<const char*>(iid::IAudioProcessor.bytes), &p);
    h.processor = static_cast<IAudioProcessor*>(p);
    h.component->queryInterface(reinterpret_cast<const char*>(iid::IEditController.bytes), &p);
    h.controller = static_cast<IEditController*>(p);
    h.component->queryInterface(reinterpret_cast<const char*>(iid::IMidiMapping.bytes), &p);
    h.mapping = static_cast<IMidiMapping*>(p);
    for (auto& c : h.input) c.assign(kMaxFrames, 0.0f);
    for (auto& c : h.output) c.assign(kMaxFrames, 0.0f);
    testhost::ComponentHandler handler;
    h.controller->setComponentHandler(&handler);

    for (int step = 0; step < 64 && !in.empty(); ++step) {
        switch (in.u8() % 12) {
            case 0: {
                ProcessSetup s{in.u8() % 3, in.u8() < 240 ? kSample32 : kSample64,
                               in.u8() < 230 ? 1 + in.u16() % kMaxFrames : in.i32(),
                               in.u8() < 230 ? 8000.0 + in.u16() * 3.0 : in.take<double>()};
                h.processor->setupProcessing(s);
                break;
            }
            case 1:
                h.component->setActive(in.u8() & 1);
                break;
            case 2:
                h.processor->setProcessing(in.u8() & 1);
                break;
            case 3: {
                SpeakerArrangement a[3] = {in.take<uint64_t>(), kArrStereo, kArrMono};
                SpeakerArrangement b[3] = {in.u8() & 1 ? kArrStereo : in.take<uint64_t>(), kArrMono, 0};
                const int32_t ni = int32_t(in.u8() % 4) - 1, no = int32_t(in.u8() % 4) - 1;
                h.processor->setBusArrangements(in.u8() < 240 ? a : nullptr, ni, in.u8() < 240 ? b : nullptr, no);
                break;
            }
            case 4:
            case 5: {
                const uint8_t shape = in.u8();
                const int32_t frames = shape < 240 ? in.u16() % (kMaxFrames + 1) : 0;
                h.block(in, frames, shape >= 250);
                break;
            }
            case 6:
                h.controller->setParamNormalized(anyId(in), anyValue(in));
                h.controller->getParamNormalized(anyId(in));
                break;
            case 7: {
                TChar text[128];
                const ParamID id = anyId(in);
                h.controller->getParamStringByValue(id, anyValue(in), text);
                if (in.u8() & 1) {
                    for (int i = 0; i < 127; ++i) text[i] = TChar(in.u8() < 20 ? 0 : 32 + in.u8() % 90);
                    text[127] = 0;
                }
                ParamValue v = 0.0;
                h.controller->getParamValueByString(id, text, v);
                h.controller->normalizedParamToPlain(id, anyValue(in));
                h.controller->plainParamToNormalized(id, in.take<double>());
                ParameterInfo pi;
                h.controller->getParameterInfo(int32_t(in.u8()) - 10, pi);
                break;
            }
            case 8: {
                std::vector<uint8_t> bytes(in.u8());
                in.bytes(bytes.data(), bytes.size());
                testhost::MemoryStream s(bytes);
                s.readLimit = in.u8() % 8;
                h.component->setState(&s);
                break;
            }
            case 9: {
                testhost::MemoryStream saved;
                h.component->getState(&saved);
                if (!saved.data.empty()) saved.data[in.u16() % saved.data.size()] ^= in.u8();
                saved.pos = 0;
                h.component->setState(&saved);
                break;
            }
            case 10: {
                ParamID id = 0;
                h.mapping->getMidiControllerAssignment(int32_t(in.u8() % 3) - 1, int16_t(in.u8()) - 20,
                                                       int16_t(in.u16() % 300) - 20, id);
                break;
            }
            case 11: {
                uint8_t id[16];
                in.bytes(id, 16);
                void* obj = nullptr;
                if (h.component->queryInterface(reinterpret_cast<const char*>(id), &obj) == kResultOk)
                    static_cast<FUnknown*>(obj)->release();
                BusInfo bus;
                h.component->getBusInfo(in.u8() % 3, in.u8() % 3, int32_t(in.u8() % 3) - 1, bus);
                h.component->activateBus(in.u8() % 3, in.u8() % 3, int32_t(in.u8() % 3) - 1, in.u8() & 1);
                break;
            }
        }
    }
    h.controller->setComponentHandler(nullptr);
    h.mapping->release();
    h.controller->release();
    h.processor->release();
    h.component->setActive(0);
    h.component->terminate();
    h.component->release();
    factory->release();
    return 0;
}
