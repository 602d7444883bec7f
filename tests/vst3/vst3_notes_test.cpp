// The event output bus: the notes the plug-in hears, as note-on and note-off events on the
// samples where the tracker entered each note (later by the reported latency, which the host's
// compensation takes off), whatever the host's block size or the largest block it announced;
// nothing while the host keeps the bus inactive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/format/bypass_line.h"
#include "platform/vst3/vst3_abi.h"
#include "tests/common/bypassed_notes.h"
#include "tests/common/heard_notes_reference.h"
#include "tests/vst3/host_objects.h"
#include "tests/vst3/module_fixture.h"

using namespace vst3;
using heardref::NoteEvent;

namespace {

const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

// One instance of the module's plug-in, set up for `maxBlock` frames, processing.
class Instance {
public:
    explicit Instance(int32_t maxBlock) {
        EXPECT_NO_FATAL_FAILURE(testhost::openModule(CANTORIX_VST3_MODULE, module));
        void* p = nullptr;
        EXPECT_EQ(module.factory->createInstance(reinterpret_cast<const char*>(module.info.cid),
                                                 asId(iid::IComponent), &p),
                  kResultOk);
        component = static_cast<IComponent*>(p);
        EXPECT_EQ(component->initialize(&app), kResultOk);
        component->queryInterface(asId(iid::IAudioProcessor), &p);
        processor = static_cast<IAudioProcessor*>(p);
        ProcessSetup setup{kRealtime, kSample32, maxBlock, 44100.0};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    }
    void start() {
        EXPECT_EQ(component->setActive(1), kResultOk);
        processor->setProcessing(1);
    }
    ~Instance() {
        processor->setProcessing(0);
        component->setActive(0);
        processor->release();
        component->terminate();
        component->release();
        module.factory->release();
    }

    // Runs `input` in blocks of `block`, with `splits` (note-ons at frames from the start) as
    // input events, bypassed in the blocks that begin inside `spans` (by a point at the block's
    // first frame, or through the controller between blocks when `viaController`); the output
    // events with their frames from the start, and the left output in `audio` when given.
    std::vector<NoteEvent> render(const std::vector<float>& input, int32_t block,
                                  const std::vector<int64_t>& splits = {},
                                  const std::vector<heardref::Span>& spans = {},
                                  std::vector<float>* audio = nullptr, bool viaController = false) {
        std::vector<NoteEvent> out;
        testhost::StereoBlock b(block);
        IEditController* controller = nullptr;
        if (viaController) {
            void* p = nullptr;
            EXPECT_EQ(component->queryInterface(asId(iid::IEditController), &p), kResultOk);
            controller = static_cast<IEditController*>(p);
        }
        if (audio != nullptr) audio->clear();
        for (size_t pos = 0; pos < input.size(); pos += size_t(block)) {
            const auto n = int32_t(std::min(input.size() - pos, size_t(block)));
            std::copy(input.begin() + long(pos), input.begin() + long(pos) + n, b.in.begin());
            testhost::ParameterChanges changes;
            if (!spans.empty()) {
                const double on = heardref::bypassedAt(spans, int64_t(pos)) ? 1.0 : 0.0;
                if (controller != nullptr)
                    controller->setParamNormalized(format::kBypassParameterId, on);
                else
                    changes.add(format::kBypassParameterId, 0, on);
            }
            b.data.inputParameterChanges = &changes;
            testhost::EventList in, events;
            for (int64_t f : splits) {
                if (f < int64_t(pos) || f >= int64_t(pos) + n) continue;
                Event e{};
                e.type = kNoteOnEvent;
                e.sampleOffset = int32_t(f - int64_t(pos));
                e.noteOn = NoteOnEvent{0, 60, 0.0f, 0.01f, 0, -1};
                in.events.push_back(e);
            }
            b.data.numSamples = n;
            b.data.inputEvents = &in;
            b.data.outputEvents = &events;
            EXPECT_EQ(processor->process(b.data), kResultOk);
            if (audio != nullptr) audio->insert(audio->end(), b.left.begin(), b.left.begin() + n);
            for (const Event& e : events.events) {
                EXPECT_EQ(e.busIndex, 0);
                EXPECT_GE(e.sampleOffset, 0);
                EXPECT_LT(e.sampleOffset, n);
                const bool on = e.type == kNoteOnEvent;
                EXPECT_TRUE(on || e.type == kNoteOffEvent);
                const int16_t channel = on ? e.noteOn.channel : e.noteOff.channel;
                const int16_t pitch = on ? e.noteOn.pitch : e.noteOff.pitch;
                const float velocity = on ? e.noteOn.velocity : e.noteOff.velocity;
                EXPECT_EQ(on ? e.noteOn.noteId : e.noteOff.noteId, -1);
                out.push_back(NoteEvent{int64_t(pos) + e.sampleOffset,
                                        uint8_t((on ? 0x90 : 0x80) | channel), uint8_t(pitch),
                                        uint8_t(std::lround(velocity * 127.0f))});
            }
        }
        if (controller != nullptr) controller->release();
        return out;
    }

    testhost::OpenedModule module;
    testhost::HostApplication app;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
};

TEST(Vst3HeardNotes, EventOutputBus) {
    Instance fx(512);
    ASSERT_EQ(fx.component->getBusCount(kEvent, kOutput), 1);
    BusInfo bus{};
    ASSERT_EQ(fx.component->getBusInfo(kEvent, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.mediaType, kEvent);
    EXPECT_EQ(bus.direction, kOutput);
    EXPECT_EQ(bus.channelCount, 16);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags & kDefaultActive, uint32_t(kDefaultActive));
    EXPECT_EQ(fx.component->getBusInfo(kEvent, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(fx.component->activateBus(kEvent, kOutput, 1, 1), kInvalidArgument);
}

TEST(Vst3HeardNotes, PhraseComesOutOnItsSamplesWhateverTheBlockSize) {
    const heardref::Phrase phrase = heardref::notePhrase();
    const std::vector<NoteEvent> expected = heardref::expectedNotes(phrase.samples, 44100.0f);
    ASSERT_EQ(expected.size(), 6u);
    std::vector<int64_t> splits;  // split the engine's runs inside blocks
    for (int64_t f = 250; f < int64_t(phrase.samples.size()); f += 97) splits.push_back(f);
    const struct {
        int32_t maxBlock, block;
    } cases[] = {{512, 64}, {512, 1000}, {8192, 8192}, {1024, 333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "largest " << c.maxBlock << ", block " << c.block);
        Instance fx(c.maxBlock);
        fx.start();
        const uint32_t latency = fx.processor->getLatencySamples();
        EXPECT_EQ(latency, 300u);
        EXPECT_EQ(fx.render(phrase.samples, c.block, splits), heardref::delayed(expected, latency));
    }
}

TEST(Vst3HeardNotes, AnInactiveBusGetsNothing) {
    const heardref::Phrase phrase = heardref::notePhrase();
    Instance fx(512);
    ASSERT_EQ(fx.component->activateBus(kEvent, kOutput, 0, 0), kResultOk);
    fx.start();
    EXPECT_TRUE(fx.render(phrase.samples, 512).empty());
}

// Bypassed by the host (its bypass parameter, by a point in the block or from the controller),
// the plug-in sends no notes: the note sounding ends on the first frame of the block the bypass
// begins in, and the note heard when it ends starts on the first frame of the block it ends in;
// the audio is the bypass's own.
TEST(Vst3HeardNotes, NoneWhileBypassedAndNoNoteLeftHanging) {
    const heardref::Phrase phrase = heardref::notePhrase();
    const std::vector<NoteEvent> expected = heardref::expectedNotes(phrase.samples, 44100.0f);
    const struct {
        int32_t maxBlock, block;
        bool viaController;
    } cases[] = {{512, 64, false}, {256, 256, false}, {512, 128, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "largest " << c.maxBlock << ", block " << c.block
                                        << (c.viaController ? ", from the controller" : ""));
        const std::vector<heardref::Span> spans = heardref::phraseSpans(expected, 300, c.block);
        Instance fx(c.maxBlock), reference(c.maxBlock);
        fx.start();
        reference.start();
        std::vector<float> out, processed;
        reference.render(phrase.samples, c.block, {}, {}, &processed);
        const std::vector<NoteEvent> notes =
            fx.render(phrase.samples, c.block, {}, spans, &out, c.viaController);
        heardref::expectBypassedPhrase(notes, expected, spans, out, processed, phrase.samples, 300);
    }

    // Bypassed all along: nothing at all.
    Instance fx(512);
    fx.start();
    const std::vector<heardref::Span> all = {{0, int64_t(phrase.samples.size()) + 512}};
    EXPECT_TRUE(fx.render(phrase.samples, 512, {}, all).empty());
}

}  // namespace
