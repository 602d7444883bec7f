// The event output bus: the notes the plug-in hears, as note-on and note-off events on the
// samples where the tracker entered each note (later by the reported latency, which the host's
// compensation takes off), whatever the host's block size or the largest block it announced;
// nothing while the host keeps the bus inactive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vst3/vst3_abi.h"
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
    // input events; the output events with their frames from the start.
    std::vector<NoteEvent> render(const std::vector<float>& input, int32_t block,
                                  const std::vector<int64_t>& splits = {}) {
        std::vector<NoteEvent> out;
        testhost::StereoBlock b(block);
        for (size_t pos = 0; pos < input.size(); pos += size_t(block)) {
            const auto n = int32_t(std::min(input.size() - pos, size_t(block)));
            std::copy(input.begin() + long(pos), input.begin() + long(pos) + n, b.in.begin());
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

}  // namespace
