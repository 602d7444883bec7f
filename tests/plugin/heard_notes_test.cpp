// HeardNotes: the note-on and note-off events the formats' MIDI outputs carry, from tracker
// reports; and that only the formats' entry turns them on (the VST 2 binary sends nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "heard_notes.h"
#include "platform/vst2/effect_host.h"
#include "plugin_factory.h"
#include "tests/common/heard_notes_reference.h"

namespace {

struct Report {
    int32_t frame;
    float pitch;
    int channel;
};
struct Sent {
    int32_t frame;
    int status, note, velocity;
    bool operator==(const Sent& o) const {
        return frame == o.frame && status == o.status && note == o.note && velocity == o.velocity;
    }
};

std::vector<Sent> sent(const HeardNotes& h) {
    std::vector<Sent> out;
    for (int32_t i = 0; i < h.count(); ++i) {
        const HeardNotes::Event& e = h.event(i);
        out.push_back({e.frame, e.status, e.note, e.velocity});
    }
    return out;
}

TEST(HeardNotes, ReportsGiveTheDisplaysNearestNote) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<Report> reports;
        std::vector<Sent> events;
    } cases[] = {
        {"a voice starts and stops", {{10, 69.2f, 1}, {20, 69.4f, 1}, {30, 0.0f, 1}}, {{10, 0x90, 69, 100}, {30, 0x80, 69, 64}}},
        {"half-way belongs to the upper note; a change is off and on at once",
         {{5, 69.49f, 1}, {7, 69.5f, 1}, {9, 0.0f, 1}},
         {{5, 0x90, 69, 100}, {7, 0x80, 69, 64}, {7, 0x90, 70, 100}, {9, 0x80, 70, 64}}},
        {"no pitch: zero, negative, not a number, above MIDI's range",
         {{1, -3.0f, 1}, {2, nan, 1}, {3, 127.6f, 1}, {4, 127.4f, 1}, {5, nan, 1}},
         {{4, 0x90, 127, 100}, {5, 0x80, 127, 64}}},
        {"the channel of a note's start; out of range clamped",
         {{1, 60.0f, 16}, {2, 61.0f, 0}, {3, 62.0f, 99}, {4, 0.0f, 5}},
         {{1, 0x9F, 60, 100}, {2, 0x8F, 60, 64}, {2, 0x90, 61, 100}, {3, 0x80, 61, 64}, {3, 0x9F, 62, 100}, {4, 0x8F, 62, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeardNotes h;
        h.beginBlock();
        for (const Report& r : c.reports) h.report(r.frame, r.pitch, r.channel);
        EXPECT_EQ(sent(h), c.events);
        EXPECT_EQ(h.sounding(), -1);
    }
}

TEST(HeardNotes, AFullBlockDropsChangesButNeverANoteOff) {
    HeardNotes h;
    h.beginBlock();
    for (int32_t i = 0; i < 3 * HeardNotes::kCapacity; ++i)
        h.report(i, i % 2 == 0 ? 60.0f : 61.0f, 1);
    ASSERT_LE(h.count(), HeardNotes::kCapacity);
    ASSERT_NE(h.sounding(), -1);  // the last note that had room sounds on
    // Every note-on is followed by its note-off in the block, except the one still sounding.
    int sounding = -1;
    for (const Sent& e : sent(h)) {
        if ((e.status & 0xF0) == 0x90) {
            EXPECT_EQ(sounding, -1);
            sounding = e.note;
        } else {
            EXPECT_EQ(e.note, sounding);
            sounding = -1;
        }
    }
    EXPECT_EQ(sounding, h.sounding());
    // The note still sounding ends in the next block.
    h.beginBlock();
    h.stop(3);
    EXPECT_EQ(sent(h), (std::vector<Sent>{{3, 0x80, sounding, 64}}));
}

// The formats' entry sends the heard notes through the host's event callback; the VST 2 entry
// does not, on the same input.
TEST(HeardNotes, OnlyTheFormatsEntrySendsThem) {
    const heardref::Phrase phrase = heardref::notePhrase();
    for (bool formats : {true, false}) {
        SCOPED_TRACE(formats ? "createCantorixFormatEffect" : "createCantorixEffect");
        vst2::InProcessEffect fx;
        ASSERT_TRUE(fx.open(formats ? &createCantorixFormatEffect : &createCantorixEffect, nullptr,
                            44100.0f, 512));
        fx.setActive(true);
        size_t events = 0;
        std::vector<float> l(512), r(512);
        for (size_t pos = 0; pos < phrase.samples.size(); pos += 512) {
            const auto n = int32_t(std::min<size_t>(512, phrase.samples.size() - pos));
            const float* in[2] = {phrase.samples.data() + pos, phrase.samples.data() + pos};
            float* out[2] = {l.data(), r.data()};
            fx.process(in, out, n);
            events += size_t(fx.outputEventCount());
        }
        EXPECT_EQ(events, formats ? 6u : 0u);
    }
}

}  // namespace
