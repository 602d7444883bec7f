// PitchTracker: time-domain pitch tracking of a monophonic voice, one sample at a time.
//
// The input is low-passed by two LowPassFilters, the zero crossings of the filtered signal are
// kept in a ring of 64 CrossingRecords (interpolated time, slope, area of the half-wave that
// ends there), and at each major crossing (one whose slope stands out against the recent ones)
// evaluate() looks back over the ring for a repeating pattern and may publish a new period and
// pitch. The tracker also decides whether a voice is present (unvoiced).
//
// Sections: CrossingRecord; PitchTracker (setup, per-sample tick, block processing in passes,
// outputs, state). evaluate() lives in PITCHTRACK_ptrackeval.cpp.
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
        Report report[1];
        return run(&x, 1, report) != 0;
    }

    // Block processing. run() does for n samples (at most kMaxBlock) exactly what n calls of
    // tick() do, in passes: both filters, the running sum and the sign test over the whole block
    // with the running state in registers; a test that no state value needed the denormal flush
    // (the rare stretch that does is run again with the flush); then the crossing processing at
    // the crossings found, with the voicing decided only where it can change: at a crossing and
    // at the precomputed sample where a hold runs out. Real-time safe.
    static constexpr int kMaxBlock = 512;
    // A sample at which tick() would have returned true, with the outputs right after it.
    struct Report {
        int at;  // sample index in the block
        bool unvoiced;
        float pitch, period;
    };
    // Fills reports (room for n) in the order of their samples and returns their number.
    int run(const float* x, int n, Report* reports);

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
    // run()'s buffers: the outputs of both filters, the running sum and the crossings' samples.
    float filteredA[kMaxBlock];
    float filtered[kMaxBlock];
    float sums[kMaxBlock];
    int crossingAt[kMaxBlock];

private:
    // The filter pass of run(): fills filteredA, filtered, sums and crossingAt for the block and
    // returns the number of crossings.
    int filterBlock(const float* x, int n);
    // Appends to crossingAt the crossings among filtered[from, to), `before` being the filtered
    // value before `from`; returns the new count.
    int findCrossings(int from, int to, float before, int count);
    // True when both filters' state is +0 and every input sample is zero.
    bool silentBlock(const float* x, int n) const;
    // The filters over samples [from, n) with the denormal flush applied, until both state values
    // are normal or zero again; returns where it stopped.
    int filterFlushing(const float* x, int from, int n, int& crossingCount);
    // The voicing over samples [from, to) of a block that starts at clock `start`, none of them a
    // crossing: reports where `unvoiced` changes and leaves the holds as after sample to - 1.
    int voicingStretch(int from, int to, int start, Report* reports);
    // The voicing test of one sample at `clock`: pins expired holds; true when `unvoiced` changed.
    bool voicingAt();
    // Enters a crossing into the ring and runs the major-crossing rule; returns evaluate()'s
    // result when it ran, else false.
    bool processCrossing(float before, float after);
};
