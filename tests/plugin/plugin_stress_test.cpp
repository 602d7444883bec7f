// Threads: one thread processes blocks (with MIDI), a second automates parameters and changes
// programs, a third plays the editor's idle reading the mailbox, all at once. Run under
// ThreadSanitizer (label stress): no report, the engine is called from the audio thread only,
// and it ends in the state of the last values stored.
#include <atomic>
#include <random>
#include <thread>

#include "par_enum.h"
#include "probe_fixture.h"

using namespace vst2;

namespace {

int plain(const PluginInstance& p, int index) {
    return static_cast<int>(kCorrectorParams[index].toPlain(p.get(index)));
}

TEST_F(ProbeTest, ConcurrentAutomationProgramsAndProcessing) {
    api().setLogging(0);
    api().attachEditor(plugin->effect());
    api().setPitch(69.3f);
    std::atomic<bool> stop{false};
    std::atomic<bool> bound{false};
    std::atomic<int> blocks{0};
    // The audio thread's MIDI program changes switch the scale slot of whatever program is
    // current when their block runs, and a block in flight may still apply an earlier program's
    // MIDI channel: they stop, and the blocks that may hold one have run, before the last values
    // are stored.
    std::atomic<bool> programChanges{true};

    std::thread audio([&] {
        api().bindEngineToThisThread();
        bound = true;
        std::vector<float> l(256, 0.1f), r(256, 0.1f), oL(256), oR(256);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {oL.data(), oR.data()};
        for (int b = 0; !stop; ++b) {
            if (b % 3 == 0 && programChanges)
                plugin->sendEvents({midiEvent(b % 300, 0x90, 60 + b % 12, 90),
                                    midiEvent(b % 200, 0xC0, b % 2, 0)});
            else if (b % 3 == 0)
                plugin->sendEvents({midiEvent(b % 300, 0x90, 60 + b % 12, 90)});
            plugin->process(in, out, 256);
            ++blocks;
        }
    });
    while (!bound) std::this_thread::yield();

    std::thread editor([&] {
        while (!stop) {
            ProbeEditorView v = api().takeEditorView(plugin->effect());
            for (int i = 0; i < 35; ++i)
                if (v.changedParameters & (uint64_t{1} << i)) (void)plugin->get(i);
            std::this_thread::yield();
        }
    });

    std::mt19937 random(99);
    for (int i = 0; i < 20000 || blocks < 500; ++i) {  // overlap many blocks
        if (i % 500 == 0) plugin->dispatch(kEffSetProgram, 0, random() % 8);
        plugin->set(static_cast<int>(random() % 35), float(random() % 1000) / 999.0f);
    }
    programChanges = false;
    for (const int seen = blocks; blocks < seen + 2;) std::this_thread::yield();
    // The last values stored, while blocks go on: program 5 with a known setting.
    plugin->dispatch(kEffSetProgram, 0, 5);
    plugin->setPlain(0, 73, 0, 100);
    plugin->setPlain(3, 0, 0, 1);
    plugin->setPlain(1, 451, 415, 466);
    plugin->setPlain(4, 1, 0, 1);
    plugin->setPlain(6, 13, 0, 15);  // LYDIAN
    plugin->setPlain(7, 4, 0, 11);   // in E
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    audio.join();
    editor.join();

    EXPECT_EQ(api().foreignCalls(), 0);
    EXPECT_EQ(last("ratio"), plain(*plugin, 3) == 0 ? float(plain(*plugin, 0)) : 0.0f);
    EXPECT_EQ(last("ratio"), 73);
    EXPECT_EQ(last("calshift"), 451);
    EXPECT_EQ(last("tracksmooth"), plain(*plugin, 2));
    EXPECT_EQ(last("midi_ctrl"), 0);
    EXPECT_EQ(last("allowed_notes"), patternToMask(kScalePatterns[13], 4));
    EXPECT_EQ(plugin->text(kEffGetParamDisplay, 6), "LYDIAN");
}

}  // namespace
