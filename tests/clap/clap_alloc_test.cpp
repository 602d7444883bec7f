// Processing allocates nothing: a counting operator new in this executable (it interposes for
// the loaded module too) sees no allocation while Cantorix.clap processes blocks of any size,
// shorter and longer than the activated largest block, with parameter changes, MIDI, 0-frame
// blocks and flushes. Label nosan: the sanitizers bring their own allocator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/clap/clap_host.h"

#include "tests/common/counting_new.h"

namespace {

TEST(ClapAllocation, ProcessingAndFlushAllocateNothing) {
    claptest::ClapModule module;
    ASSERT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
    claptest::TestHost host;
    const long atStart = countingnew::allocations.load();
    ASSERT_TRUE(host.create(module));
    ASSERT_GT(countingnew::allocations.load(), atStart)
        << "the counter does not see the module's allocations";
    const clap::Plugin* p = host.plugin();
    const auto* params = host.extension<clap::PluginParams>(clap::kExtParams);
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 512));

    // Everything the host side needs, made before counting.
    std::vector<float> l(9000), r(9000), ol(9000), orr(9000);
    for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.4f * std::sin(0.03f * float(i));
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    claptest::InputList events[3];
    events[0].addParam(3, 0, 50);
    events[0].addMidi(7, 0x90, 62, 100);
    events[0].addMidi(9, 0xB0, 1, 64);
    events[1].addParam(100, 5, 0);  // MIDI EFFECT
    events[1].addMidi(200, 0x90, 64, 100);
    events[1].addMidi(300, 0xC0, 1, 0);
    events[1].addParam(9999, 7, 4);  // past the block
    claptest::OutputList outEvents;
    outEvents.events.reserve(outEvents.capacity);
    params->flush(p, events[0].list(), outEvents.list());
    ASSERT_TRUE(p->startProcessing(p));
    host.process(in, 2, out, 2, 256, events[0], outEvents);

    const long before = countingnew::allocations.load();
    const uint32_t sizes[] = {1, 64, 256, 512, 4096, 9000, 0, 17};
    for (int b = 0; b < 64; ++b) {
        host.process(in, 2, out, 2, sizes[b % 8], events[b % 3], outEvents);
        if (b % 16 == 15) {
            p->stopProcessing(p);
            params->flush(p, events[b % 2].list(), outEvents.list());
            p->reset(p);
            ASSERT_TRUE(p->startProcessing(p));
        }
    }
    EXPECT_EQ(countingnew::allocations.load() - before, 0);
}

}  // namespace
