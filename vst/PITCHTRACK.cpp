// PitchTracker: setup, parameters and the processing of one zero crossing (the major-crossing
// rule). The per-sample tick is inline in PITCHTRACK.h; evaluate() is in
// PITCHTRACK_ptrackeval.cpp.
#include "vst/PITCHTRACK.h"

#include <cstring>

void PitchTracker::init(float sampleRate) {
    filterA.init(sampleRate);
    filterB.init(sampleRate);
    for (CrossingRecord& r : crossings) r = CrossingRecord();
    setParameter("tracksmooth", 100.0f);
    peakDecayA = 0.45f;
    peakDecayB = 0.45f;
    setSampleRate(sampleRate);
    reset();
}

void PitchTracker::setSampleRate(float sampleRate) {
    const double rate = sampleRate;
    filterA.setSampleRate(sampleRate);
    filterB.setSampleRate(sampleRate);
    slopeThreshold = static_cast<float>(40.374755859375 / rate);
    evalThreshold = static_cast<float>(107.666015625 / rate);
    maxPeriod = static_cast<float>(rate / 40.32);
    logSampleRate = static_cast<float>(std::log(rate));
    holdSamples = static_cast<int>(rate * 50.0 / 1000.0);
}

void PitchTracker::reset() {
    filterA.reset();
    filterB.reset();
    for (CrossingRecord& r : crossings) r = CrossingRecord();
    slope = 0.0f;
    runningSum = 0.0f;
    sumAtLastCrossing = 0.0f;
    lastFiltered = 0.0f;
    writeIndex = 0;
    readIndex = 0;
    current = &crossings[0];
    clock = 0;
    risingHoldUntil = 0;
    fallingHoldUntil = 0;
    acceptHoldUntil = 0;
    risePeakA = risePeakB = 0.0f;
    fallPeakA = fallPeakB = 0.0f;
    lastStrength = 0.0f;
    lastAcceptedSlope = 0.0f;
    lastNote = 0.0f;
    pitch = 0.0f;
    period = 0.0f;
    unvoiced = false;
}

void PitchTracker::setParameter(const char* name, float value) {
    if (name == nullptr || std::strcmp(name, "tracksmooth") != 0) return;
    if (!(value >= 0.0f)) value = 0.0f;  // also maps NaN to 0
    if (value > 100.0f) value = 100.0f;
    trackSmooth = value;
    smoothCoef = static_cast<float>(std::pow(2.0, (static_cast<double>(value) - 100.0) / 20.0));
}

bool PitchTracker::processCrossing(float before, float after) {
    writeIndex = (writeIndex + 1) & (kRingSize - 1);
    CrossingRecord& r = crossings[writeIndex];
    r.time = clock;
    readIndex = writeIndex;
    current = &r;

    slope = after - before;
    r.slope = slope;
    // Linear interpolation of the instant at which the filtered signal passed zero.
    r.exactTime = SampleClock::wrapExact(static_cast<double>(r.time) -
                                         static_cast<double>(after) / static_cast<double>(slope));
    r.area = runningSum - sumAtLastCrossing;
    sumAtLastCrossing = runningSum;
    r.major = 0.0f;

    if (slope > slopeThreshold) {
        const float m = risePeakA * peakDecayA;
        if (slope <= m) {
            risePeakA = m;
            return false;
        }
        risePeakA = slope;
        const float m2 = risePeakB * peakDecayB;
        if (slope <= m2) {
            risePeakB = m2;
            return false;
        }
        risePeakB = slope;
        r.major = 1.0f;
        if (SampleClock::atOrAfter(r.time, risingHoldUntil) || risePeakB > 0.9f * fallPeakB)
            return evaluate();
        return false;
    }
    if (slope < -slopeThreshold) {
        const float magnitude = -slope;
        const float m = fallPeakA * peakDecayA;
        if (magnitude <= m) {
            fallPeakA = m;
            return false;
        }
        fallPeakA = magnitude;
        const float m2 = fallPeakB * peakDecayB;
        if (magnitude <= m2) {
            fallPeakB = m2;
            return false;
        }
        fallPeakB = magnitude;
        r.major = 1.0f;
        if (SampleClock::atOrAfter(r.time, fallingHoldUntil) || fallPeakB > 0.9f * risePeakB)
            return evaluate();
        return false;
    }
    return false;
}
