// The probe of any VST 3 effect (a third-party bundle), to show the host itself right.
#include "tests/vst3/vst3_host.h"

namespace vst3check {

int probe(const char* bundle) {
    Module module;
    if (!module.load(bundle)) return 1;
    PFactoryInfo fi{};
    check(module.factory->getFactoryInfo(&fi) == kResultOk, "factory info");
    std::printf("vendor: %s\n", fi.vendor);
    int32_t effects = 0;
    for (int32_t i = 0; i < module.factory->countClasses(); ++i) {
        PClassInfo ci{};
        if (module.factory->getClassInfo(i, &ci) != kResultOk) continue;
        std::printf("class %d: %s (%s)\n", i, ci.name, ci.category);
        if (std::string(ci.category) != kAudioEffectClass) continue;
        ++effects;
        Instance in;
        if (!in.create(module.factory, reinterpret_cast<const uint8_t*>(ci.cid))) {
            check(false, std::string("create ") + ci.name);
            continue;
        }
        int32_t ins = 0, outs = 0;
        BusInfo bus{};
        if (in.component->getBusCount(kAudio, kInput) > 0 && in.component->getBusInfo(kAudio, kInput, 0, bus) == kResultOk)
            ins = bus.channelCount;
        if (in.component->getBusCount(kAudio, kOutput) > 0 && in.component->getBusInfo(kAudio, kOutput, 0, bus) == kResultOk)
            outs = bus.channelCount;
        std::printf("  buses: %d in, %d out\n", ins, outs);
        check(outs > 0, "an output bus");
        const int32_t count = in.controller->getParameterCount();
        std::printf("  parameters: %d\n", count);
        for (int32_t k = 0; k < count && k < 4; ++k) {
            ParameterInfo info{};
            check(in.controller->getParameterInfo(k, info) == kResultOk, "parameter info");
            TChar text[128] = {};
            in.controller->getParamStringByValue(info.id, info.defaultNormalizedValue, text);
            std::printf("    %u %s = %s %s\n", info.id, narrow(info.title).c_str(), narrow(text).c_str(),
                        narrow(info.units).c_str());
        }
        // State round trip.
        MemoryStream state;
        check(in.component->getState(&state) == kResultOk, "getState");
        state.pos = 0;
        check(in.component->setState(&state) == kResultOk, "setState of its own state");
        // Processing a tone.
        SpeakerArrangement inArr[1] = {ins == 1 ? kArrMono : kArrStereo};
        SpeakerArrangement outArr[1] = {outs == 1 ? kArrMono : kArrStereo};
        in.processor->setBusArrangements(inArr, ins > 0 ? 1 : 0, outArr, 1);
        ProcessSetup setup{kRealtime, kSample32, kMaxBlock, kRate};
        check(in.processor->setupProcessing(setup) == kResultOk, "setupProcessing");
        check(in.component->setActive(1) == kResultOk, "setActive");
        in.processor->setProcessing(1);
        std::vector<float> input = testSignal(kMaxBlock * 20);
        std::vector<std::vector<float>> outBuffers(size_t(std::max(outs, 1)), std::vector<float>(kMaxBlock));
        std::vector<float*> outPtrs, inPtrs;
        for (auto& b : outBuffers) outPtrs.push_back(b.data());
        double energy = 0.0;
        bool finite = true;
        for (int32_t blk = 0; blk < 20; ++blk) {
            inPtrs.assign(size_t(std::max(ins, 1)), &input[size_t(blk * kMaxBlock)]);
            AudioBusBuffers inBus{}, outBus{};
            inBus.numChannels = ins;
            inBus.channelBuffers32 = inPtrs.data();
            outBus.numChannels = outs;
            outBus.channelBuffers32 = outPtrs.data();
            ProcessData d{};
            ParameterChanges outChanges;
            d.outputParameterChanges = &outChanges;
            d.symbolicSampleSize = kSample32;
            d.numSamples = kMaxBlock;
            d.numInputs = ins > 0 ? 1 : 0;
            d.numOutputs = 1;
            d.inputs = ins > 0 ? &inBus : nullptr;
            d.outputs = &outBus;
            check(in.processor->process(d) == kResultOk, "process");
            for (auto& b : outBuffers)
                for (float x : b) {
                    finite = finite && std::isfinite(x);
                    energy += double(x) * x;
                }
        }
        std::printf("  processed 20 blocks: energy %.3f\n", energy);
        check(finite, "finite output");
        check(energy > 0.0, "some output");
        in.processor->setProcessing(0);
        in.component->setActive(0);
    }
    check(effects > 0, "an audio effect class");
    return verdict();
}

}  // namespace vst3check
