// The VST 3 module's processing allocates nothing: a counting operator new in this executable
// (it interposes for the loaded module too) sees no allocation while the module processes blocks
// of any size, longer than the announced largest too, with parameter points, MIDI-mapped
// controllers and notes. Label nosan: the sanitizers bring their own allocator.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/vst3/vst3_abi.h"
#include "tests/vst3/host_objects.h"
#include "tests/vst3/module_fixture.h"

#include "tests/common/counting_new.h"

using namespace vst3;

namespace {

const char* asId(const Uid& u) { return reinterpret_cast<const char*>(u.bytes); }

TEST(Vst3Allocation, ProcessingAllocatesNothing) {
    testhost::OpenedModule module;
    ASSERT_NO_FATAL_FAILURE(testhost::openModule(CANTORIX_VST3_MODULE, module));
    IPluginFactory* factory = module.factory;
    const PClassInfo& info = module.info;
    void* p = nullptr;
    const long atStart = countingnew::allocations.load();
    ASSERT_EQ(factory->createInstance(reinterpret_cast<const char*>(info.cid), asId(iid::IComponent), &p), kResultOk);
    auto* component = static_cast<IComponent*>(p);
    testhost::HostApplication app;
    ASSERT_EQ(component->initialize(&app), kResultOk);
    ASSERT_GT(countingnew::allocations.load(), atStart) << "the counter does not see the module's allocations";
    component->queryInterface(asId(iid::IAudioProcessor), &p);
    auto* processor = static_cast<IAudioProcessor*>(p);
    component->queryInterface(asId(iid::IMidiMapping), &p);
    auto* mapping = static_cast<IMidiMapping*>(p);
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    processor->setProcessing(1);

    // Everything the host hands over is built before counting.
    ParamID wheel = 0, forget = 0, program = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kCtrlModWheel, wheel), kResultOk);
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, 126, forget), kResultOk);
    program = 0x30000;  // the program list's kIsProgramChange parameter
    testhost::ParameterChanges changes;
    changes.add(0, 3, 0.4);
    changes.add(0, 200, 0.9);
    changes.add(5, 10, 0.0);  // MIDI EFFECT
    changes.add(wheel, 30, 0.5);
    changes.add(program, 40, 1.0);
    changes.add(forget, 50, 0.0);
    testhost::EventList events;
    Event e{};
    e.type = kNoteOnEvent;
    e.sampleOffset = 20;
    e.noteOn = NoteOnEvent{0, 62, 25.0f, 0.7f, 0, -1};
    events.events.push_back(e);
    e.sampleOffset = 300;
    e.noteOn.pitch = 65;
    events.events.push_back(e);
    testhost::StereoBlock block(9000);
    for (size_t i = 0; i < block.in.size(); ++i) block.in[i] = float(0.4 * std::sin(double(i) * 0.031));
    ProcessData& d = block.data;
    d.numSamples = 512;
    processor->process(d);

    const long before = countingnew::allocations.load();
    const int sizes[] = {1, 64, 512, 1000, 9000, 17, 0};
    for (int b = 0; b < 60; ++b) {
        d.numSamples = sizes[b % 7];
        d.inputParameterChanges = b % 2 == 0 ? &changes : nullptr;
        d.inputEvents = b % 3 == 0 ? &events : nullptr;
        processor->process(d);
    }
    EXPECT_EQ(countingnew::allocations.load() - before, 0);

    processor->setProcessing(0);
    component->setActive(0);
    mapping->release();
    processor->release();
    component->terminate();
    component->release();
    factory->release();
}

}  // namespace
