// The test host's signal and processing helpers (declared in vst3_host.h).
#include "tests/vst3/vst3_host.h"

namespace vst3check {

std::vector<float> testSignal(int32_t frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int32_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        double lfo = t * 5.0;
        lfo = lfo - double(int64_t(lfo));
        lfo = lfo < 0.5 ? 4.0 * lfo - 1.0 : 3.0 - 4.0 * lfo;
        const double drift = t < 1.0 ? t : 2.0 - t;
        const double freq = 220.0 * (1.0 + 0.03 * drift + 0.006 * lfo);
        phase += freq / kRate;
        phase -= double(int64_t(phase));
        const double p = 2.0 * phase - 1.0;
        x[static_cast<size_t>(i)] = static_cast<float>(0.4 * (1.0 - p * p) * (p < 0 ? -1.0 : 1.0));
    }
    return x;
}

bool startProcessing(Instance& in, int32_t maxBlock) {
    SpeakerArrangement stereo[1] = {kArrStereo};
    SpeakerArrangement stereoOut[1] = {kArrStereo};
    in.processor->setBusArrangements(stereo, 1, stereoOut, 1);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, kRate};
    if (in.processor->setupProcessing(setup) != kResultOk) return false;
    in.component->activateBus(kAudio, kInput, 0, 1);
    in.component->activateBus(kAudio, kOutput, 0, 1);
    if (in.component->setActive(1) != kResultOk) return false;
    in.processor->setProcessing(1);
    return true;
}

void stopProcessing(Instance& in) {
    in.processor->setProcessing(0);
    in.component->setActive(0);
}

// One block through a VST 3 processor.
void processBlock(IAudioProcessor* p, float* inL, float* inR, float* outL, float* outR,
                  int32_t frames, ParameterChanges* changes, EventList* events) {
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    AudioBusBuffers inBus{};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = ins;
    AudioBusBuffers outBus{};
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outs;
    ProcessData d{};
    d.processMode = kRealtime;
    d.symbolicSampleSize = kSample32;
    d.numSamples = frames;
    d.numInputs = 1;
    d.numOutputs = 1;
    d.inputs = &inBus;
    d.outputs = &outBus;
    ParameterChanges outChanges;
    d.inputParameterChanges = changes;
    d.outputParameterChanges = &outChanges;
    d.inputEvents = events;
    p->process(d);
}

// A short render with fixed settings (no automation), to compare instances.
std::vector<float> plainRender(Instance& in, int32_t frames) {
    std::vector<float> input = testSignal(frames), out(size_t(frames) * 2);
    startProcessing(in);
    for (int32_t pos = 0; pos < frames; pos += kMaxBlock) {
        const int32_t n = std::min(kMaxBlock, frames - pos);
        processBlock(in.processor, &input[size_t(pos)], &input[size_t(pos)], &out[size_t(pos)],
                     &out[size_t(frames + pos)], n, nullptr, nullptr);
    }
    stopProcessing(in);
    return out;
}

}  // namespace vst3check
