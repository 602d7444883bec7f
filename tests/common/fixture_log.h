// What the test plug-in records of the host's calls, read by the tests through fixtureLog().
#pragma once

#include <cstdint>

constexpr int kFixtureMaxCalls = 4096;
constexpr int kFixtureMaxEvents = 1024;

struct FixtureEvent {
    int64_t block;  // index of the processReplacing call the event was delivered before
    int32_t delta;
    uint8_t status, data1, data2;
};

struct FixtureLog {
    int32_t opcodes[kFixtureMaxCalls];  // dispatcher opcodes in call order
    int calls;
    FixtureEvent event[kFixtureMaxEvents];
    int events;
    int64_t blocks;
    int64_t frames;
    int32_t largestBlock;
    float sampleRate;
    int blockSize;
};
