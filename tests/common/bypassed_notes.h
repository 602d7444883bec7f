// What a bypassed plug-in must send of the notes it hears, and how its audio must look meanwhile,
// worked out apart from the plug-in, for each format's test host to compare with. The host
// switches the bypass at block starts; a span runs, in the output's timeline (where the notes
// already are, later by the reported delay), from the first frame of the block the bypass began
// in to the first frame of the block it ended in.
//
//   at the span's begin   a note-off for the note sounding (on its channel, velocity 64)
//   inside the span       nothing
//   at the span's end     a note-on for the note the plug-in hears then (the events due up to
//                         that frame decide it), none of those events themselves
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "heard_notes_reference.h"

namespace heardref {

struct Span {
    int64_t begin, end;
};

// The crossfade of the bypass at 44.1 kHz (10 ms).
constexpr int64_t kBypassFade = 441;

// `events` (one voice: a note-off before the next note-on) as the bypassed plug-in sends them.
inline std::vector<NoteEvent> bypassed(const std::vector<NoteEvent>& events,
                                       const std::vector<Span>& spans) {
    std::vector<NoteEvent> out;
    int note = -1;
    uint8_t channel = 0, velocity = 0;
    auto follow = [&](const NoteEvent& e) {
        if ((e.status & 0xF0) == 0x90 && e.velocity > 0) {
            note = e.note;
            channel = e.status & 0x0F;
            velocity = e.velocity;
        } else if (e.note == note && (e.status & 0x0F) == channel) {
            note = -1;
        }
    };
    size_t i = 0;
    for (const Span& s : spans) {
        for (; i < events.size() && events[i].frame < s.begin; ++i) {
            follow(events[i]);
            out.push_back(events[i]);
        }
        if (note >= 0) out.push_back({s.begin, uint8_t(0x80 | channel), uint8_t(note), 64});
        for (; i < events.size() && events[i].frame <= s.end; ++i) follow(events[i]);
        if (note >= 0) out.push_back({s.end, uint8_t(0x90 | channel), uint8_t(note), velocity});
    }
    for (; i < events.size(); ++i) out.push_back(events[i]);
    return out;
}

// Bypass spans over notePhrase()'s notes (`expected`, in the input's timeline, as
// expectedNotes() lists them: A4 on, A4 off, C5 on, C5 off, E4 on, E4 off), on block starts:
//   1. inside A4, both ends while it sounds
//   2. from between the A4-to-C5 change and its leaving the event delay (the change waits in
//      the delay: A4 ends at the begin, C5 never starts) into the rest after C5
//   3. from the rest to between E4's start and its leaving the delay (E4 starts on its frame)
//   4. inside E4, to between its end and its leaving the delay (E4 starts again at the end,
//      for the frames it has left)
// `block` must be below `delay` for the begin of 2 and the ends of 3 and 4.
inline std::vector<Span> phraseSpans(const std::vector<NoteEvent>& expected, int64_t delay,
                                     int64_t block) {
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_LT(block, delay);
    if (expected.size() != 6) return {};
    auto up = [block](int64_t f) { return (f + block - 1) / block * block; };
    std::vector<Span> s;
    const int64_t b1 = up(expected[0].frame + delay + 2000);
    s.push_back({b1, up(b1 + 4000)});
    s.push_back({up(expected[1].frame + 1), up(expected[3].frame + delay + 2000)});
    s.push_back({up(expected[3].frame + delay + 5000), up(expected[4].frame + 1)});
    s.push_back({up(expected[4].frame + delay + 3000), up(expected[5].frame + 1)});
    return s;
}

inline bool bypassedAt(const std::vector<Span>& spans, int64_t frame) {
    for (const Span& s : spans)
        if (frame >= s.begin && frame < s.end) return true;
    return false;
}

// Every note-on ended by a note-off of its channel and key before that key starts again, and
// none left sounding; nothing inside a span, only note-offs at its begin, only note-ons at its
// end.
inline testing::AssertionResult wellFormed(const std::vector<NoteEvent>& events,
                                           const std::vector<Span>& spans) {
    std::map<std::pair<int, int>, int64_t> sounding;  // (channel, note): the note-on's frame
    for (const NoteEvent& e : events) {
        const bool on = (e.status & 0xF0) == 0x90 && e.velocity > 0;
        const std::pair<int, int> key{e.status & 0x0F, e.note};
        if (on && sounding.count(key) != 0)
            return testing::AssertionFailure() << "a second note-on " << e << " before a note-off";
        if (!on && sounding.count(key) == 0)
            return testing::AssertionFailure() << "a note-off " << e << " of no note";
        if (on) sounding[key] = e.frame;
        else sounding.erase(key);
        for (const Span& s : spans) {
            if ((e.frame > s.begin && e.frame < s.end) || (e.frame == s.begin && on) ||
                (e.frame == s.end && !on))
                return testing::AssertionFailure()
                       << e << " in the bypass from " << s.begin << " to " << s.end;
        }
    }
    if (!sounding.empty())
        return testing::AssertionFailure() << "the note-on at " << sounding.begin()->second
                                           << " never ends";
    return testing::AssertionSuccess();
}

// The audio of a run with the spans bypassed (`out`), against the same run never bypassed
// (`processed`) and the input: the processed output exactly outside the spans and their
// crossfades, the input `delay` frames late exactly inside them after the crossfade in, and
// each frame of a crossfade between the two.
inline testing::AssertionResult bypassedAudio(const std::vector<float>& out,
                                              const std::vector<float>& processed,
                                              const std::vector<float>& input,
                                              const std::vector<Span>& spans, int64_t delay) {
    if (out.size() != processed.size() || out.size() != input.size())
        return testing::AssertionFailure() << "lengths differ";
    const auto n = int64_t(out.size());
    std::vector<int> kind(out.size(), 0);  // 0 processed, 1 delayed input, 2 crossfade
    for (const Span& s : spans) {
        for (int64_t i = s.begin; i < s.end && i < n; ++i)
            kind[size_t(i)] = i < s.begin + kBypassFade ? 2 : 1;
        for (int64_t i = s.end; i < s.end + kBypassFade && i < n; ++i) kind[size_t(i)] = 2;
    }
    for (int64_t i = 0; i < n; ++i) {
        const float p = processed[size_t(i)], d = i >= delay ? input[size_t(i - delay)] : 0.0f;
        const float o = out[size_t(i)];
        const int k = kind[size_t(i)];
        const bool ok = k == 0   ? o == p
                        : k == 1 ? o == d
                                 : o >= std::min(p, d) - 1e-6f && o <= std::max(p, d) + 1e-6f;
        if (!ok)
            return testing::AssertionFailure() << "frame " << i << ": " << o << " (processed " << p
                                               << ", delayed input " << d << ")";
    }
    return testing::AssertionSuccess();
}

// The checks of a run of notePhrase() bypassed over `spans`: its `notes` are the phrase's
// (`expected`, in the input's timeline) `delay` frames late as bypassed() lists them, and well
// formed; in the first span A4 ends where it begins and starts again where it ends; and its
// audio (`out`, against `processed` and the `input`) is the bypass's own.
inline void expectBypassedPhrase(const std::vector<NoteEvent>& notes,
                                 const std::vector<NoteEvent>& expected,
                                 const std::vector<Span>& spans, const std::vector<float>& out,
                                 const std::vector<float>& processed,
                                 const std::vector<float>& input, int64_t delay) {
    EXPECT_EQ(notes, bypassed(delayed(expected, delay), spans));
    EXPECT_TRUE(wellFormed(notes, spans));
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[1], (NoteEvent{spans[0].begin, 0x80, 69, 64}));
    EXPECT_EQ(notes[2], (NoteEvent{spans[0].end, 0x90, 69, 100}));
    EXPECT_TRUE(bypassedAudio(out, processed, input, spans, delay));
}

}  // namespace heardref
