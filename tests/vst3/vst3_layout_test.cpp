// Cantorix.vst3 as hosts and the format's own checks see it: the mono bus arrangements (a mono
// input is the voice at full level; stereo stays as it is), the interfaces the format asks of a
// plug-in (IProcessContextRequirements, program changes through the root unit's program list),
// the output's silence flags, and a parameter point at a block's very end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vst3/vst3_abi.h"
#include "tests/common/delay_match.h"
#include "tests/common/signals.h"
#include "tests/vst3/host_objects.h"
#include "tests/vst3/module_fixture.h"

using namespace vst3;

namespace {

const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

constexpr ParamID kRatio = 0;
constexpr ParamID kSelectScale = 4;

// One initialised, active, processing instance at 44100 Hz, blocks up to 512.
class Vst3Instance : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open()); }
    void TearDown() override { close(); }

    void open(const SpeakerArrangement* in = nullptr, const SpeakerArrangement* out = nullptr) {
        close();
        ASSERT_NO_FATAL_FAILURE(testhost::openModule(CANTORIX_VST3_MODULE, module));
        void* p = nullptr;
        ASSERT_EQ(module.factory->createInstance(reinterpret_cast<const char*>(module.info.cid),
                                                 asId(iid::IComponent), &p),
                  kResultOk);
        component = static_cast<IComponent*>(p);
        ASSERT_EQ(component->initialize(&app), kResultOk);
        component->queryInterface(asId(iid::IAudioProcessor), &p);
        processor = static_cast<IAudioProcessor*>(p);
        component->queryInterface(asId(iid::IEditController), &p);
        controller = static_cast<IEditController*>(p);
        if (in != nullptr) {
            SpeakerArrangement i = *in, o = *out;
            ASSERT_EQ(processor->setBusArrangements(&i, 1, &o, 1), kResultOk);
        }
        ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(1), kResultOk);
        processor->setProcessing(1);
    }
    void close() {
        if (component == nullptr) return;
        processor->setProcessing(0);
        component->setActive(0);
        controller->release();
        processor->release();
        component->terminate();
        component->release();
        module.factory->release();
        component = nullptr;
    }

    // Runs `input` through buses of `inChannels` and `outChannels` channels in blocks of 256,
    // with `changes` in the first block; returns the output channels one after the other.
    // `silentSecond`: the second input buffer is silence (what a host hands a mono bus when it
    // passes two buffers anyway).
    std::vector<float> render(const std::vector<float>& input, int32_t inChannels,
                              int32_t outChannels, testhost::ParameterChanges* changes = nullptr,
                              bool silentSecond = false) {
        const auto n = int32_t(input.size());
        std::vector<float> out(size_t(n) * size_t(outChannels));
        const std::vector<float> silence(input.size(), 0.0f);
        for (int32_t pos = 0; pos < n; pos += 256) {
            const int32_t frames = std::min(256, n - pos);
            float* ins[2] = {const_cast<float*>(&input[size_t(pos)]),
                             const_cast<float*>(silentSecond ? &silence[size_t(pos)]
                                                             : &input[size_t(pos)])};
            float* outs[2] = {&out[size_t(pos)], outChannels > 1 ? &out[size_t(n + pos)] : nullptr};
            AudioBusBuffers inBus{}, outBus{};
            inBus.numChannels = inChannels;
            inBus.channelBuffers32 = ins;
            outBus.numChannels = outChannels;
            outBus.channelBuffers32 = outs;
            ProcessData d{};
            d.symbolicSampleSize = kSample32;
            d.numSamples = frames;
            d.numInputs = d.numOutputs = 1;
            d.inputs = &inBus;
            d.outputs = &outBus;
            d.inputParameterChanges = pos == 0 ? changes : nullptr;
            EXPECT_EQ(processor->process(d), kResultOk);
        }
        return out;
    }

    testhost::OpenedModule module;
    testhost::HostApplication app;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

TEST_F(Vst3Instance, MonoLayoutsPassTheVoiceAtFullLevel) {
    const std::vector<float> voice = testsig::voicedTone(220.0, 44100);
    // The stereo reference: the voice on both inputs, at Ratio 0 and at 100.
    for (const double ratio : {0.0, 1.0}) {
        testhost::ParameterChanges changes;
        changes.add(kRatio, 0, ratio);
        open();
        const std::vector<float> stereo = render(voice, 2, 2, &changes);
        const std::vector<float> left(stereo.begin(), stereo.begin() + long(voice.size()));

        struct Layout {
            SpeakerArrangement in, out;
            int32_t outChannels;
        };
        for (const Layout& l : {Layout{kArrMono, kArrMono, 1}, Layout{kArrMono, kArrStereo, 2}}) {
            ASSERT_NO_FATAL_FAILURE(open(&l.in, &l.out));
            SpeakerArrangement a = 0, b = 0;
            EXPECT_EQ(processor->getBusArrangement(kInput, 0, a), kResultOk);
            EXPECT_EQ(processor->getBusArrangement(kOutput, 0, b), kResultOk);
            EXPECT_EQ(a, l.in);
            EXPECT_EQ(b, l.out);
            BusInfo bus{};
            ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
            EXPECT_EQ(bus.channelCount, 1);
            ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
            EXPECT_EQ(bus.channelCount, l.outChannels);

            std::vector<float> out = render(voice, 1, l.outChannels, &changes);
            // Every output channel is the stereo plug-in's, sample for sample; also when the
            // host hands the mono bus two buffers, the second silent (Ardour does).
            for (const bool twoBuffers : {false, true}) {
                if (twoBuffers) {
                    ASSERT_NO_FATAL_FAILURE(open(&l.in, &l.out));
                    out = render(voice, 2, 2, &changes, true);
                }
                for (int32_t c = 0; c < l.outChannels; ++c)
                    EXPECT_EQ(std::memcmp(&out[size_t(c) * voice.size()], left.data(),
                                          voice.size() * sizeof(float)),
                              0)
                        << "ratio " << ratio << " channel " << c << " of " << l.outChannels
                        << (twoBuffers ? ", two buffers" : "");
            }
            if (ratio == 0.0) {
                const testsig::DelayMatch m = testsig::matchDelay(
                    voice, std::vector<float>(out.begin(), out.begin() + long(voice.size())), 2048,
                    8192);
                EXPECT_LT(m.maxError, 1e-4) << "lag " << m.lag;
                EXPECT_NEAR(m.gain, 1.0, 1e-4);
            }
        }
    }
}

TEST_F(Vst3Instance, OtherArrangementsAreRefusedAndKeepTheLastOne) {
    SpeakerArrangement mono = kArrMono, stereo = kArrStereo;
    ASSERT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &mono, 1), kResultFalse);
    SpeakerArrangement a = 0;
    EXPECT_EQ(processor->getBusArrangement(kOutput, 0, a), kResultOk);
    EXPECT_EQ(a, kArrMono);
    ASSERT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    EXPECT_EQ(processor->getBusArrangement(kInput, 0, a), kResultOk);
    EXPECT_EQ(a, kArrStereo);
}

TEST_F(Vst3Instance, NeedsNoProcessContext) {
    void* p = nullptr;
    ASSERT_EQ(component->queryInterface(asId(iid::IProcessContextRequirements), &p), kResultOk);
    auto* r = static_cast<IProcessContextRequirements*>(p);
    EXPECT_EQ(r->getProcessContextRequirements(), 0u);
    r->release();
}

// The format's route for a MIDI program change: the root unit's program list, selected by the
// parameter flagged kIsProgramChange; program 1 selects scale slot #2 as a VST 2 host's program
// change 1 does, program 0 slot #1.
TEST_F(Vst3Instance, ProgramChangesReachTheScaleSlotThroughTheProgramList) {
    void* p = nullptr;
    ASSERT_EQ(component->queryInterface(asId(iid::IUnitInfo), &p), kResultOk);
    auto* units = static_cast<IUnitInfo*>(p);
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, unit.programListId);
    ASSERT_EQ(list.programCount, 2);
    TChar name[128] = {};
    ASSERT_EQ(units->getProgramName(list.id, 1, name), kResultOk);
    const char expected[] = "Scale slot #2";
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(name[i], TChar(expected[i])) << i;
    EXPECT_NE(units->getProgramName(list.id, 2, name), kResultOk);
    units->release();

    // Exactly one parameter selects the list's programs, hidden, in the root unit.
    ParamID program = 0xFFFFFFFFu;
    int found = 0;
    for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        if ((info.flags & ParameterInfo::kIsProgramChange) == 0) continue;
        ++found;
        program = info.id;
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.stepCount, list.programCount - 1);
        EXPECT_NE(info.flags & ParameterInfo::kIsHidden, 0);
    }
    ASSERT_EQ(found, 1);

    const std::vector<float> voice = testsig::voicedTone(220.0, 2048);
    for (const double v : {1.0, 0.0}) {
        testhost::ParameterChanges changes;
        changes.add(program, 100, v);
        render(voice, 2, 2, &changes);
        EXPECT_EQ(controller->getParamNormalized(kSelectScale), v);
        EXPECT_EQ(controller->getParamNormalized(program), v);
    }
}

TEST_F(Vst3Instance, MidiMappingAnswersOnlyDefinedControllers) {
    void* p = nullptr;
    ASSERT_EQ(component->queryInterface(asId(iid::IMidiMapping), &p), kResultOk);
    auto* m = static_cast<IMidiMapping*>(p);
    for (int16_t channel = 0; channel < 16; ++channel) {
        for (int16_t c = 0; c < 200; ++c) {
            ParamID id = 0;
            const bool mapped = m->getMidiControllerAssignment(0, channel, c, id) == kResultTrue;
            EXPECT_EQ(mapped, c == 1 || c == 126) << c;
            if (!mapped) continue;
            // Its stand-in parameter is hidden and read-only to the user, not automatable.
            for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
                ParameterInfo info{};
                controller->getParameterInfo(i, info);
                if (info.id != id) continue;
                EXPECT_EQ(info.flags, ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly);
            }
        }
    }
    m->release();
}

TEST_F(Vst3Instance, SilentOutputChannelsAreFlagged) {
    testhost::StereoBlock block(512);
    processor->process(block.data);
    EXPECT_EQ(block.data.outputs[0].silenceFlags, 3u);  // silence in, silence out
    for (size_t i = 0; i < block.in.size(); ++i) block.in[i] = float(0.3 * std::sin(0.05 * double(i)));
    for (int b = 0; b < 4; ++b) processor->process(block.data);  // past the shifter's delay
    EXPECT_EQ(block.data.outputs[0].silenceFlags, 0u);
}

// A point at sampleOffset == numSamples belongs to the next block's first frame: the value is
// not applied in its own block, and the render equals one with the point at the next block's
// offset 0.
TEST_F(Vst3Instance, PointAtTheBlocksEndAppliesAtTheNextBlocksStart) {
    const std::vector<float> voice = testsig::voicedTone(220.0, 512 * 40);
    auto run = [&](bool atEnd) {
        open();
        testhost::StereoBlock block(256);
        testhost::ParameterChanges changes;
        std::vector<float> out;
        for (int b = 0; b < 80; ++b) {
            std::memcpy(block.in.data(), &voice[size_t(b) * 256], 256 * sizeof(float));
            changes.clear();
            if (atEnd && b == 40) changes.add(kRatio, 256, 0.25);
            if (!atEnd && b == 41) changes.add(kRatio, 0, 0.25);
            block.data.inputParameterChanges = &changes;
            processor->process(block.data);
            if (b == 40) {
                EXPECT_EQ(controller->getParamNormalized(kRatio), 1.0) << atEnd;
            }
            out.insert(out.end(), block.left.begin(), block.left.end());
        }
        EXPECT_FLOAT_EQ(float(controller->getParamNormalized(kRatio)), 0.25f);
        return out;
    };
    const std::vector<float> a = run(true), b = run(false);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
