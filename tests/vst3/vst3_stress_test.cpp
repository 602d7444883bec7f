// The VST 3 module under concurrent use, as hosts use it: the audio thread processes blocks with
// parameter points, mapped controllers and notes while the main thread sets and reads values,
// formats texts and saves the state (label stress: run under ThreadSanitizer). The last value
// set for each parameter is the one the plug-in holds afterwards.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/vst3/vst3_abi.h"
#include "tests/vst3/host_objects.h"
#include "tests/vst3/module_fixture.h"

using namespace vst3;

namespace {

const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

// The bypass parameter's ID (the format core's).
constexpr ParamID kBypassId = 0x20000;

TEST(Vst3Threads, AudioAndMainThreadsAtOnceLoseNoValue) {
    testhost::OpenedModule module;
    ASSERT_NO_FATAL_FAILURE(testhost::openModule(CANTORIX_VST3_MODULE, module));
    IPluginFactory* factory = module.factory;
    const PClassInfo& info = module.info;
    void* p = nullptr;
    ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(info.cid), asId(iid::IComponent), &p), kResultOk);
    auto* component = static_cast<IComponent*>(p);
    testhost::HostApplication app;
    ASSERT_EQ(component->initialize(&app), kResultOk);
    component->queryInterface(asId(iid::IAudioProcessor), &p);
    auto* processor = static_cast<IAudioProcessor*>(p);
    component->queryInterface(asId(iid::IEditController), &p);
    auto* controller = static_cast<IEditController*>(p);
    ParamID wheel = 0;
    {
        void* m = nullptr;
        component->queryInterface(asId(iid::IMidiMapping), &m);
        auto* mapping = static_cast<IMidiMapping*>(m);
        ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kCtrlModWheel, wheel), kResultOk);
        mapping->release();
    }
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    processor->setProcessing(1);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        testhost::ParameterChanges changes;
        changes.add(2, 5, 0.3);
        changes.add(wheel, 50, 0.7);
        changes.add(5, 100, 0.0);
        testhost::EventList events;
        Event e{};
        e.type = kNoteOnEvent;
        e.sampleOffset = 60;
        e.noteOn = NoteOnEvent{0, 64, 0.0f, 0.8f, 0, -1};
        events.events.push_back(e);
        testhost::StereoBlock block(256);
        std::vector<float>& in = block.in;
        ProcessData& d = block.data;
        double phase = 0.0;
        for (int b = 0; !stop.load() || b < 50; ++b) {
            for (float& x : in) {
                phase += 0.03;
                x = float(0.4 * std::sin(phase));
            }
            d.inputParameterChanges = b % 2 ? &changes : nullptr;
            d.inputEvents = b % 5 == 0 ? &events : nullptr;
            processor->process(d);
        }
    });

    std::vector<double> last(35, -1.0);
    for (int k = 0; k < 3000; ++k) {
        const int index = (k * 7) % 35;
        if (index == 0 || index == 2 || index == 4 || index == 5) continue;  // the audio side's
        const double v = double(k % 11) / 10.0;
        controller->setParamNormalized(ParamID(index), v);
        last[size_t(index)] = controller->getParamNormalized(ParamID(index));
        TChar text[128];
        controller->getParamStringByValue(ParamID(index), v, text);
        if (k % 500 == 0) {
            testhost::MemoryStream s;
            EXPECT_EQ(component->getState(&s), kResultOk);
        }
        // The host's bypass switched from the main thread while the audio thread mixes.
        if (k % 100 == 0) controller->setParamNormalized(kBypassId, (k / 100) % 2 ? 1.0 : 0.0);
    }
    controller->setParamNormalized(kBypassId, 1.0);
    stop = true;
    audio.join();
    EXPECT_EQ(controller->getParamNormalized(kBypassId), 1.0);
    for (int i = 0; i < 35; ++i) {
        if (last[size_t(i)] < 0.0) continue;
        EXPECT_EQ(controller->getParamNormalized(ParamID(i)), last[size_t(i)]) << i;
    }

    processor->setProcessing(0);
    component->setActive(0);
    controller->release();
    processor->release();
    component->terminate();
    component->release();
    factory->release();
}

}  // namespace
