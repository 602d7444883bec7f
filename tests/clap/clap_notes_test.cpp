// The note output port: the notes the plug-in hears as MIDI events (the port's dialect), each at
// the frame where the tracker entered the note (later by the reported latency, which the host's
// compensation takes off), whatever the host's block size or the largest block it activated
// with; after the block's parameter edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/format/bypass_line.h"
#include "tests/clap/clap_host.h"
#include "tests/common/bypassed_notes.h"
#include "tests/common/heard_notes_reference.h"

using namespace claptest;
using heardref::NoteEvent;

namespace {

// Runs `input` through a fresh instance activated for `maxFrames`, in blocks of `block`, with
// note-ons at `splits` (frames from the start) on the input port, bypassed in the blocks that
// begin inside `spans` (by the bypass parameter's event at the block's first frame, or by a
// flush between blocks, with processing stopped, when `viaFlush`); the MIDI output events with
// their frames from the start, and the left output in `audio` when given.
std::vector<NoteEvent> render(const std::vector<float>& input, uint32_t maxFrames, uint32_t block,
                              const std::vector<int64_t>& splits,
                              const std::vector<heardref::Span>& spans = {},
                              std::vector<float>* audio = nullptr, bool viaFlush = false) {
    ClapModule module;
    EXPECT_TRUE(module.load(CANTORIX_CLAP)) << module.error();
    TestHost host;
    EXPECT_TRUE(host.create(module));
    const clap::Plugin* plugin = host.plugin();
    EXPECT_TRUE(plugin->activate(plugin, 44100.0, 1, maxFrames));
    EXPECT_TRUE(plugin->startProcessing(plugin));
    const auto* latency = host.extension<clap::PluginLatency>(clap::kExtLatency);
    EXPECT_NE(latency, nullptr);
    EXPECT_EQ(latency != nullptr ? latency->get(plugin) : 0u, 300u);
    std::vector<NoteEvent> out;
    const auto* params = host.extension<clap::PluginParams>(clap::kExtParams);
    EXPECT_NE(params, nullptr);
    if (audio != nullptr) audio->clear();
    std::vector<float> l(block), r(block), ol(block), orr(block);
    for (size_t pos = 0; pos < input.size(); pos += block) {
        const auto n = uint32_t(std::min(input.size() - pos, size_t(block)));
        std::copy(input.begin() + long(pos), input.begin() + long(pos + n), l.begin());
        std::copy(l.begin(), l.end(), r.begin());
        InputList events;
        for (int64_t f : splits)
            if (f >= int64_t(pos) && f < int64_t(pos + n))
                events.addMidi(uint32_t(f - int64_t(pos)), 0x90, 60, 1);
        if (!spans.empty()) {
            const double on = heardref::bypassedAt(spans, int64_t(pos)) ? 1.0 : 0.0;
            if (viaFlush && params != nullptr) {
                InputList flushed;
                flushed.addParam(0, format::kBypassParameterId, on);
                OutputList ignored;
                // A host flushes while the plug-in is not processing.
                plugin->stopProcessing(plugin);
                params->flush(plugin, flushed.list(), ignored.list());
                EXPECT_TRUE(plugin->startProcessing(plugin));
            } else {
                events.addParam(0, format::kBypassParameterId, on);
            }
        }
        OutputList sent;
        float* in[2] = {l.data(), r.data()};
        float* o[2] = {ol.data(), orr.data()};
        EXPECT_EQ(host.process(in, 2, o, 2, n, events, sent), clap::kProcessContinue);
        if (audio != nullptr) audio->insert(audio->end(), ol.begin(), ol.begin() + n);
        uint32_t last = 0;
        for (const OutputEvent& e : sent.events) {
            EXPECT_EQ(e.type, clap::kEventMidi);
            EXPECT_EQ(e.port, 0);
            EXPECT_LT(e.time, n);
            EXPECT_GE(e.time, last) << "events out of order";
            last = e.time;
            out.push_back(NoteEvent{int64_t(pos) + e.time, e.midi[0], e.midi[1], e.midi[2]});
        }
    }
    plugin->stopProcessing(plugin);
    plugin->deactivate(plugin);
    return out;
}

TEST(ClapHeardNotes, PhraseComesOutOnItsFramesWhateverTheBlockSize) {
    const heardref::Phrase phrase = heardref::notePhrase();
    const std::vector<NoteEvent> expected = heardref::expectedNotes(phrase.samples, 44100.0f);
    ASSERT_EQ(expected.size(), 6u);
    std::vector<int64_t> splits;  // split the engine's runs inside blocks
    for (int64_t f = 200; f < int64_t(phrase.samples.size()); f += 89) splits.push_back(f);
    const struct {
        uint32_t maxFrames, block;
    } cases[] = {{512, 64}, {512, 512}, {16384, 16384}, {4096, 777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "largest " << c.maxFrames << ", block " << c.block);
        EXPECT_EQ(render(phrase.samples, c.maxFrames, c.block, splits),
                  heardref::delayed(expected, 300));
    }
}

// Bypassed by the host (its bypass parameter, in the block or by a flush), the plug-in sends no
// notes: the note sounding ends on the first frame of the block the bypass begins in, and the
// note heard when it ends starts on the first frame of the block it ends in; the audio is the
// bypass's own.
TEST(ClapHeardNotes, NoneWhileBypassedAndNoNoteLeftHanging) {
    const heardref::Phrase phrase = heardref::notePhrase();
    const std::vector<NoteEvent> expected = heardref::expectedNotes(phrase.samples, 44100.0f);
    const struct {
        uint32_t maxFrames, block;
        bool viaFlush;
    } cases[] = {{512, 64, false}, {256, 256, false}, {4096, 160, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "largest " << c.maxFrames << ", block " << c.block
                                        << (c.viaFlush ? ", by a flush" : ""));
        const std::vector<heardref::Span> spans = heardref::phraseSpans(expected, 300, c.block);
        std::vector<float> out, processed;
        render(phrase.samples, c.maxFrames, c.block, {}, {}, &processed);
        const std::vector<NoteEvent> notes =
            render(phrase.samples, c.maxFrames, c.block, {}, spans, &out, c.viaFlush);
        heardref::expectBypassedPhrase(notes, expected, spans, out, processed, phrase.samples, 300);
    }

    // Bypassed all along: nothing at all.
    const std::vector<heardref::Span> all = {{0, int64_t(phrase.samples.size()) + 512}};
    EXPECT_TRUE(render(phrase.samples, 512, 512, {}, all).empty());
}

}  // namespace
