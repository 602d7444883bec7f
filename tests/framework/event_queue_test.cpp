// MidiEventQueue: walking a host's event list, passing over what is not a MIDI entry.
#include <gtest/gtest.h>

#include "tests/framework/host_fixture.h"

namespace {

TEST(MidiEventQueue, WithoutAListThereIsNothing) {
    MidiEventQueue q;
    EXPECT_EQ(q.current(), nullptr);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.current(), nullptr);
    q.reset(nullptr);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.position(), 0);
    EXPECT_EQ(q.size(), 0);
}

TEST(MidiEventQueue, PassesOverOtherEntriesAndStaysAtTheEnd) {
    EventList list({EventList::midi(0, 0x90), EventList::sysex(5), EventList::midi(9, 0x80)});
    MidiEventQueue q;
    q.reset(list.get());
    EXPECT_EQ(q.current(), nullptr);  // before the first entry
    EXPECT_EQ(q.position(), -1);

    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.position(), 0);
    EXPECT_EQ(q.currentMidi()->deltaFrames, 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.position(), 2);
    EXPECT_EQ(q.currentMidi()->midiData[0], 0x80);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.position(), 3);
    EXPECT_EQ(q.current(), nullptr);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.position(), 3);
}

// Host lists that are empty, malformed or hold null entries: never read past the list.
TEST(MidiEventQueue, EmptyAndMalformedLists) {
    MidiEventQueue q;
    EventList empty({});
    q.reset(empty.get());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.current(), nullptr);

    EventList negative({EventList::midi(0, 0x90)});
    negative.setCount(-3);
    q.reset(negative.get());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.current(), nullptr);

    EventList holes({EventList::midi(1, 0x90), EventList::midi(2, 0x90), EventList::midi(3, 0x90)});
    holes.setNull(0);
    holes.setNull(2);
    q.reset(holes.get());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currentMidi()->deltaFrames, 2);
    EXPECT_FALSE(q.next());

    EventList onlySysex({EventList::sysex(0), EventList::sysex(1)});
    q.reset(onlySysex.get());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.position(), 2);
}

TEST(MidiEventQueue, ResetStartsOver) {
    EventList list({EventList::midi(4, 0x90)});
    MidiEventQueue q;
    q.reset(list.get());
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.next());
    q.reset(list.get());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currentMidi()->deltaFrames, 4);
}

}  // namespace
