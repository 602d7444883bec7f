// Bad input: unknown IDs, null pointers, non-finite values, refused bus arrangements and setups,
// and processing calls with what a careless host sends.
#include "tests/vst3/vst3_host.h"

namespace vst3check {

void checkBadInput(Instance& in) {
    IEditController* c = in.controller;
    IAudioProcessor* p = in.processor;
    const ParamID none = 9999;
    TChar text[128];
    ParamValue v = 0.0;
    ParameterInfo info{};
    check(c->getParameterInfo(-1, info) == kInvalidArgument && c->getParameterInfo(c->getParameterCount(), info) == kInvalidArgument,
          "parameter info out of range");
    check(c->getParamNormalized(none) == 0.0, "value of an unknown ID");
    check(c->setParamNormalized(none, 0.5) == kInvalidArgument, "set of an unknown ID");
    check(c->getParamStringByValue(none, 0.5, text) == kInvalidArgument, "text of an unknown ID");
    check(c->getParamValueByString(none, text, v) == kInvalidArgument, "value of text of an unknown ID");
    check(c->getParamStringByValue(0, 0.5, nullptr) == kInvalidArgument, "null text buffer");
    check(c->getParamValueByString(0, nullptr, v) == kInvalidArgument, "null text");
    c->setParamNormalized(0, 0.25);
    const double before = c->getParamNormalized(0);
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        check(c->setParamNormalized(0, bad) == kInvalidArgument, "non-finite value refused");
        check(c->getParamStringByValue(0, bad, text) == kInvalidArgument, "text of a non-finite value");
    }
    check(c->getParamNormalized(0) == before, "non-finite values change nothing");
    c->setParamNormalized(0, 7.0);
    check(c->getParamNormalized(0) == 1.0, "values above 1 clamp");
    c->setParamNormalized(0, before);
    check(std::isfinite(c->normalizedParamToPlain(0, std::nan(""))) && c->normalizedParamToPlain(none, 0.5) == 0.0,
          "plain value of bad input");

    // Bus arrangements other than stereo in and out, mono in and out, and mono in, stereo out
    // are refused and change nothing (the mono ones: vst3_layout_test.cpp).
    SpeakerArrangement mono[2] = {kArrMono, kArrMono}, stereo[2] = {kArrStereo, kArrStereo};
    SpeakerArrangement surround[1] = {0x3F};
    struct Case {
        SpeakerArrangement* in;
        int32_t nIn;
        SpeakerArrangement* out;
        int32_t nOut;
    };
    const Case cases[] = {{stereo, 1, mono, 1}, {mono, 2, mono, 1}, {surround, 1, surround, 1}, {stereo, 0, stereo, 0}, {stereo, 2, stereo, 1}, {nullptr, 1, stereo, 1}, {stereo, 1, nullptr, 1}, {stereo, -1, stereo, 1}};
    for (const Case& k : cases) {
        check(p->setBusArrangements(k.in, k.nIn, k.out, k.nOut) == kResultFalse, "arrangement refused");
        SpeakerArrangement a = 0, b = 0;
        check(p->getBusArrangement(kInput, 0, a) == kResultOk && a == kArrStereo &&
                  p->getBusArrangement(kOutput, 0, b) == kResultOk && b == kArrStereo,
              "arrangement kept");
    }
    SpeakerArrangement a = 0;
    check(p->getBusArrangement(kInput, 1, a) != kResultOk && p->getBusArrangement(7, 0, a) != kResultOk,
          "arrangement of a bus that is not there");
    check(p->setBusArrangements(stereo, 1, stereo, 1) == kResultOk, "stereo accepted");
    check(p->canProcessSampleSize(kSample64) == kResultFalse && p->canProcessSampleSize(kSample32) == kResultTrue,
          "32-bit samples only");
    BusInfo bus{};
    check(in.component->getBusInfo(kAudio, kInput, 1, bus) == kInvalidArgument &&
              in.component->getBusInfo(kEvent, kOutput, 1, bus) == kInvalidArgument &&
              in.component->getBusInfo(9, kInput, 0, bus) == kInvalidArgument,
          "bus info out of range");
    check(in.component->getBusCount(kAudio, kInput) == 1 && in.component->getBusCount(kEvent, kInput) == 1 &&
              in.component->getBusCount(kEvent, kOutput) == 1,
          "bus counts");
    ProcessSetup badSetup{kRealtime, kSample32, 0, kRate};
    check(p->setupProcessing(badSetup) != kResultOk, "block size 0 refused");
    badSetup = ProcessSetup{kRealtime, kSample32, 256, std::nan("")};
    check(p->setupProcessing(badSetup) != kResultOk, "NaN rate refused");
    badSetup = ProcessSetup{kRealtime, kSample64, 256, kRate};
    check(p->setupProcessing(badSetup) != kResultOk, "64-bit setup refused");
    // A host announcing blocks of two billion frames: accepted, and costs no such allocation
    // (the sanitizer build's allocator would refuse it).
    ProcessSetup hugeSetup{kRealtime, kSample32, 0x7FFFFFFF, kRate};
    check(p->setupProcessing(hugeSetup) == kResultOk, "huge announced block accepted");

    // Processing with what a careless host sends.
    startProcessing(in, 256);
    ProcessData d{};
    d.symbolicSampleSize = kSample32;
    d.numSamples = 256;
    check(p->process(d) == kResultOk, "no buses at all");
    AudioBusBuffers nullBus{};
    nullBus.numChannels = 2;
    d.numInputs = d.numOutputs = 1;
    d.inputs = d.outputs = &nullBus;
    check(p->process(d) == kResultOk, "buses with null channel arrays");
    float* nullChannels[2] = {nullptr, nullptr};
    AudioBusBuffers nulls{};
    nulls.numChannels = 2;
    nulls.channelBuffers32 = nullChannels;
    d.inputs = d.outputs = &nulls;
    check(p->process(d) == kResultOk, "null channels");
    d.numSamples = -5;
    check(p->process(d) == kResultOk, "negative frame count");
    ParameterChanges changes;
    changes.add(0, 0, 0.75);
    changes.add(0, 1000000, 0.5);  // past the block
    changes.add(none, 0, 0.5);     // unknown ID
    changes.add(2, -20, std::nan(""));
    d.numSamples = 0;
    d.inputParameterChanges = &changes;
    check(p->process(d) == kResultOk && c->getParamNormalized(0) == 0.5, "0 frames applies changes");
    d.inputParameterChanges = nullptr;
    EventList events;
    Event e{};
    e.type = kNoteOnEvent;
    e.sampleOffset = -100;
    e.noteOn = NoteOnEvent{-3, 500, 0.0f, std::nanf(""), 0, 0};
    events.events.push_back(e);
    e.noteOn = NoteOnEvent{0, 60, 0.0f, 0.5f, 0, 0};
    e.sampleOffset = 1 << 30;
    events.events.push_back(e);
    e.type = 999;
    events.events.push_back(e);
    d.inputEvents = &events;
    const int32_t huge = 70000;  // far above the setup's largest block
    std::vector<float> l(huge, 0.1f), r(huge, 0.1f);
    float* chans[2] = {l.data(), r.data()};
    AudioBusBuffers big{};
    big.numChannels = 2;
    big.channelBuffers32 = chans;
    d.inputs = d.outputs = &big;
    d.numSamples = huge;
    check(p->process(d) == kResultOk, "huge block with odd events");
    bool finite = true;
    for (int32_t i = 0; i < huge; ++i) finite = finite && std::isfinite(l[size_t(i)]) && std::isfinite(r[size_t(i)]);
    check(finite, "huge block output finite");
    AudioBusBuffers one{};
    one.numChannels = 1;
    one.channelBuffers32 = chans;
    d.inputs = d.outputs = &one;
    d.numSamples = 64;
    check(p->process(d) == kResultOk, "one-channel buses");
    stopProcessing(in);
    c->setParamNormalized(0, before);
}

}  // namespace vst3check
