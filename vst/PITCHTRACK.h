// PitchTracker: time-domain pitch tracking of a monophonic voice, one sample at a time.
//
// The input is low-passed by two LowPassFilters, the zero crossings of the filtered signal are
// kept in a ring of 64 CrossingRecords (interpolated time, slope, area of the half-wave that
// ends there), and at each major crossing (one whose slope stands out against the recent ones)
// evaluate() looks back over the ring for a repeating pattern and may publish a new period and
// pitch. The tracker also decides whether a voice is present (unvoiced).
//
// Sections: CrossingRecord; PitchTracker (setup, per-sample tick, block processing on a copy of
// the running state, outputs, state). evaluate() lives in PITCHTRACK_ptrackeval.cpp.
//
// Threads: one thread at a time. tick() and evaluate() are real-time safe (no allocation, no
// system calls); init() is setup code.
#pragma once

#include <cmath>

#include "vst/LPF.h"
#include "vst/SampleClock.h"

// One zero crossing of the filtered signal.
struct CrossingRecord {
    int time = 0;            // SampleClock value of the first sample at or past the crossing
    float major = 0.0f;      // 1 when the crossing is major, else 0
    float slope = 0.0f;      // filtered value after the crossing minus the value before it
    double exactTime = 0.0;  // interpolated crossing time in samples, in [0, 262144)
    float area = 0.0f;       // sum of the filtered samples of the half-wave ending here
};

class PitchTracker {
public:
    static constexpr int kRingSize = 64;

    PitchTracker() = default;
    PitchTracker(const PitchTracker&) = delete;
    PitchTracker& operator=(const PitchTracker&) = delete;

    // Setup: filters, ring, "tracksmooth" 100, peak decays, rate-dependent values, reset.
    void init(float sampleRate);
    // Recomputes the rate-dependent values; running state is kept.
    void setSampleRate(float sampleRate);
    // Clears all running state; parameters and rate-dependent values are kept.
    void reset();
    // Only "tracksmooth" (0..100, clamped) is recognised; other names are ignored.
    void setParameter(const char* name, float value);

    // One input sample. True when a new period was accepted or `unvoiced` changed.
    // Real-time safe.
    bool tick(float x) {
        Running r = load();
        const bool changed = step(r, x);
        store(r);
        return changed;
    }

    // Block processing: load() copies out the state that every sample reads and writes, step()
    // runs one sample on it exactly as tick() does, store() puts it back. Between load() and
    // store() the object's copy of that state is stale (its other fields stay current); a
    // caller's loop keeps the copy in registers. Real-time safe.
    struct Running {
        LowPassFilter a, b;
        float runningSum, lastFiltered;
        int clock, risingHoldUntil, fallingHoldUntil;
        bool unvoiced;
    };
    Running load() const {
        Running r{filterA, filterB, runningSum, lastFiltered, clock, risingHoldUntil,
                  fallingHoldUntil, unvoiced};
        r.a.flushDenormals();
        r.b.flushDenormals();
        return r;
    }
    void store(const Running& r) {
        filterA = r.a;
        filterB = r.b;
        runningSum = r.runningSum;
        lastFiltered = r.lastFiltered;
        clock = r.clock;
        risingHoldUntil = r.risingHoldUntil;
        fallingHoldUntil = r.fallingHoldUntil;
        unvoiced = r.unvoiced;
    }

    bool step(Running& r, float x) {
        // Both filters are flushed of denormals before the sample; load() flushed them once,
        // so each flushAndTick() only needs to test its newest value.
        const float y = r.b.flushAndTick(r.a.flushAndTick(x));
        r.runningSum += y;
        bool changed = false;
        if ((y >= 0.0f) != (r.lastFiltered >= 0.0f)) {
            // The crossing processing works on the object: bring it up to date, then take
            // back the holds that an acceptance arms.
            store(r);
            changed = processCrossing(r.lastFiltered, y);
            r.risingHoldUntil = risingHoldUntil;
            r.fallingHoldUntil = fallingHoldUntil;
        }
        r.lastFiltered = y;

        // Voicing: each hold that has run out stays pinned to the clock, so it stays expired
        // however long the silence lasts.
        const int following = SampleClock::next(r.clock);
        const bool fallingExpired = SampleClock::atOrAfter(following, r.fallingHoldUntil);
        if (fallingExpired) r.fallingHoldUntil = r.clock;
        const bool risingExpired = SampleClock::atOrAfter(following, r.risingHoldUntil);
        if (risingExpired) r.risingHoldUntil = r.clock;
        const bool nowUnvoiced = fallingExpired && risingExpired;
        if (nowUnvoiced != r.unvoiced) {
            r.unvoiced = nowUnvoiced;
            changed = true;
        }
        r.clock = following;
        return changed;
    }

    // Period evaluation at the major crossing in slot readIndex; true when a period was
    // accepted (and published). Called only from the crossing processing.
    bool evaluate();

    // Outputs read by the engine.
    float pitch = 0.0f;     // published pitch, NoteNumber, smoothed
    float period = 0.0f;    // published period in samples
    bool unvoiced = false;  // true while no period was accepted within the hold time

    // State, in the order of the tracker's data model; public so that tests can inspect it.
    float slope = 0.0f;
    LowPassFilter filterA, filterB;
    float runningSum = 0.0f;
    float sumAtLastCrossing = 0.0f;
    float lastFiltered = 0.0f;
    CrossingRecord crossings[kRingSize];
    CrossingRecord* current = &crossings[0];
    int writeIndex = 0;
    int readIndex = 0;
    int clock = 0;
    int risingHoldUntil = 0;
    int fallingHoldUntil = 0;
    int acceptHoldUntil = 0;
    float slopeThreshold = 0.0f;
    float evalThreshold = 0.0f;
    float risePeakA = 0.0f, risePeakB = 0.0f;
    float fallPeakA = 0.0f, fallPeakB = 0.0f;
    float peakDecayA = 0.45f, peakDecayB = 0.45f;
    float lastStrength = 0.0f;
    float lastAcceptedSlope = 0.0f;
    float maxPeriod = 0.0f;
    float logSampleRate = 0.0f;
    float lastNote = 0.0f;
    int holdSamples = 0;
    float smoothCoef = 1.0f;
    float trackSmooth = 100.0f;

private:
    // Enters a crossing into the ring and runs the major-crossing rule; returns evaluate()'s
    // result when it ran, else false.
    bool processCrossing(float before, float after);
};
