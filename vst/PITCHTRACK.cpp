// PitchTracker: setup, parameters, block processing (the filter pass, the voicing between
// crossings) and the processing of one zero crossing (the major-crossing rule). evaluate() is in
// PITCHTRACK_ptrackeval.cpp.
#include "vst/PITCHTRACK.h"

#include <cstdint>
#include <cstring>

namespace {

// The slope thresholds are slopes per sample of the filtered signal, tuned at 44.1 kHz and scaled
// by 44100 / R so that the same slope in time counts at every rate:
//   a crossing counts at all above 15/16384 at 44.1 kHz (44100 * 15/16384 = 40.374755859375);
constexpr double kSlopeThresholdRate = 40.374755859375;
//   an evaluation needs 5/2048 = 1/409.6 at 44.1 kHz (44100 * 5/2048 = 107.666015625).
constexpr double kEvalThresholdRate = 107.666015625;
// The lowest pitch accepted, in hertz: periods of R / 40.32 samples or more are refused.
constexpr double kLowestPitchHz = 40.32;
// How long an accepted period keeps the tracker voiced, in milliseconds.
constexpr double kHoldMs = 50.0;

// A filter state value that the denormal flush would change: a nonzero value below the smallest
// normal float, or a negative zero (the flush gives +0). With the sign bit rotated to the bottom
// exactly these values are 1 to 0xffffff.
inline std::uint32_t bitsOf(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline bool flushChanges(float v) {
    const std::uint32_t u = bitsOf(v);
    const std::uint32_t rotated = (u << 1) | (u >> 31);
    return rotated - 1u < 0xffffffu;
}

}  // namespace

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
    slopeThreshold = static_cast<float>(kSlopeThresholdRate / rate);
    evalThreshold = static_cast<float>(kEvalThresholdRate / rate);
    maxPeriod = static_cast<float>(rate / kLowestPitchHz);
    logSampleRate = static_cast<float>(std::log(rate));
    holdSamples = static_cast<int>(rate * kHoldMs / 1000.0);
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

    // Rising and falling crossings each have their own peak trackers and hold; the hold of one
    // direction is armed by acceptances of the other.
    const bool rising = slope > slopeThreshold;
    if (!rising && !(slope < -slopeThreshold)) return false;  // too weak to count
    const float magnitude = rising ? slope : -slope;
    float& peakA = rising ? risePeakA : fallPeakA;
    float& peakB = rising ? risePeakB : fallPeakB;
    const float m = peakA * peakDecayA;
    if (magnitude <= m) {
        peakA = m;
        return false;
    }
    peakA = magnitude;
    const float m2 = peakB * peakDecayB;
    if (magnitude <= m2) {
        peakB = m2;
        return false;
    }
    peakB = magnitude;
    r.major = 1.0f;
    const int holdUntil = rising ? risingHoldUntil : fallingHoldUntil;
    const float otherPeakB = rising ? fallPeakB : risePeakB;
    if (SampleClock::atOrAfter(r.time, holdUntil) || peakB > 0.9f * otherPeakB) return evaluate();
    return false;
}

int PitchTracker::filterBlock(const float* x, int n) {
    // Both filters are flushed of denormals before every sample. After the first flush y2 is
    // always the flushed y1 of the sample before, so only y1 needs it, and while y1 is normal or
    // +0 (nearly always) the flush changes nothing. So the filters run unflushed over the block,
    // the chain of dependent arithmetic being just the recursion, and the outputs are tested
    // afterwards; from the first one that the flush would have changed, the rest of the block
    // runs again with the flush, until the state is clean.
    filterA.flushDenormals();
    filterB.flushDenormals();
    if (silentBlock(x, n)) {
        // Zero state and zero input: every filtered value is +0 (with both feedback
        // coefficients positive, as they are above 2 kHz), the sum takes one +0, and the only
        // possible crossing is on the first sample, after a negative value.
        runningSum = runningSum + 0.0f;
        filteredA[0] = filtered[0] = 0.0f;
        sums[0] = runningSum;
        crossingAt[0] = 0;
        const int count = lastFiltered >= 0.0f ? 0 : 1;
        lastFiltered = 0.0f;
        return count;
    }
    int count = 0;
    int i = filterFlushing(x, 0, n, count);
    while (i < n) {
        const float a1A = filterA.a1, a2A = filterA.a2, gA = filterA.gain;
        const float a1B = filterB.a1, a2B = filterB.a2, gB = filterB.gain;
        const float startA = filterA.y1, startB = filterB.y1;
        float y1A = startA, y2A = filterA.y2, y1B = startB, y2B = filterB.y2;
        float sum = runningSum;
        const float before = lastFiltered;
        const int start = i;
        for (; i < n; ++i) {
            const float yA = a1A * y1A - a2A * y2A + gA * x[i];
            y2A = y1A;
            y1A = yA;
            const float yB = a1B * y1B - a2B * y2B + gB * yA;
            y2B = y1B;
            y1B = yB;
            sum += yB;
            filteredA[i] = yA;
            filtered[i] = yB;
            sums[i] = sum;
        }
        // Only a value with a zero exponent (a zero or a denormal) can need the flush.
        std::uint32_t tiny = 0;
        for (int j = start; j < n; ++j)
            tiny |= static_cast<std::uint32_t>((bitsOf(filteredA[j]) & 0x7f800000u) == 0) |
                    static_cast<std::uint32_t>((bitsOf(filtered[j]) & 0x7f800000u) == 0);
        bool unclean = false;
        if (tiny != 0)
            for (int j = start; j < n; ++j) unclean |= flushChanges(filteredA[j]) | flushChanges(filtered[j]);
        int last = n - 1;  // the last sample computed as the flush would have computed it
        if (unclean) {
            last = start;
            while (!flushChanges(filteredA[last]) && !flushChanges(filtered[last])) ++last;
        }
        count = findCrossings(start, last + 1, before, count);
        filterA.y1 = filteredA[last];
        filterA.y2 = last > start ? filteredA[last - 1] : startA;
        filterB.y1 = filtered[last];
        filterB.y2 = last > start ? filtered[last - 1] : startB;
        runningSum = sums[last];
        lastFiltered = filtered[last];
        i = filterFlushing(x, last + 1, n, count);
    }
    return count;
}

int PitchTracker::findCrossings(int from, int to, float before, int count) {
    // The sign test of every sample as bytes, their changes as bytes, and the changes read eight
    // at a time: a block has a crossing every hundred samples or so.
    unsigned char positive[kMaxBlock + 1];
    positive[from] = before >= 0.0f;
    for (int i = from; i < to; ++i) positive[i + 1] = filtered[i] >= 0.0f;
    unsigned char changed[kMaxBlock + 8];
    for (int i = from; i < to; ++i) changed[i] = positive[i + 1] ^ positive[i];
    for (int i = to; i < to + 8; ++i) changed[i] = 0;
    for (int i = from; i < to; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, changed + i, sizeof word);
        for (int k = 0; word != 0; ++k, word >>= 8)
            if ((word & 0xffu) != 0) crossingAt[count++] = i + k;
    }
    return count;
}

bool PitchTracker::silentBlock(const float* x, int n) const {
    if (!(filterA.a1 > 0.0f && filterB.a1 > 0.0f)) return false;
    std::uint32_t bits = bitsOf(filterA.y1) | bitsOf(filterA.y2) | bitsOf(filterB.y1) | bitsOf(filterB.y2);
    if (bits != 0) return false;
    for (int i = 0; i < n; ++i) bits |= bitsOf(x[i]) & 0x7fffffffu;  // +0 and -0 alike
    return bits == 0;
}

int PitchTracker::filterFlushing(const float* x, int from, int n, int& count) {
    int i = from;
    for (; i < n; ++i) {
        if (!flushChanges(filterA.y1) && !flushChanges(filterB.y1)) break;
        const float yA = filterA.flushAndTick(x[i]);
        const float yB = filterB.flushAndTick(yA);
        runningSum += yB;
        filteredA[i] = yA;
        filtered[i] = yB;
        sums[i] = runningSum;
        crossingAt[count] = i;
        count += (yB >= 0.0f) != (lastFiltered >= 0.0f);
        lastFiltered = yB;
    }
    return i;
}

int PitchTracker::voicingStretch(int from, int to, int start, Report* reports) {
    // Without a crossing no hold is armed: each one that is still running expires at the sample
    // where clock + 1 reaches it, and stays expired (pinned to the clock) from then on, so
    // `unvoiced` changes at most at the first sample and where the later hold expires.
    const int clockAtFrom = SampleClock::wrap(static_cast<long long>(start) + from);
    const int following = SampleClock::next(clockAtFrom);
    auto expiresAfter = [following](int hold) {
        return SampleClock::atOrAfter(following, hold)
                   ? 0
                   : static_cast<int>((static_cast<unsigned>(hold) - static_cast<unsigned>(following)) &
                                      SampleClock::kMask);
    };
    const int fallingAfter = expiresAfter(fallingHoldUntil);
    const int risingAfter = expiresAfter(risingHoldUntil);
    const int bothAfter = fallingAfter > risingAfter ? fallingAfter : risingAfter;
    const int length = to - from;
    int count = 0;
    if (unvoiced && bothAfter > 0) {
        unvoiced = false;
        reports[count++] = Report{from, false, pitch, period};
    }
    if (!unvoiced && bothAfter < length) {
        unvoiced = true;
        reports[count++] = Report{from + bothAfter, true, pitch, period};
    }
    const int clockAtLast = SampleClock::wrap(static_cast<long long>(start) + to - 1);
    if (fallingAfter < length) fallingHoldUntil = clockAtLast;
    if (risingAfter < length) risingHoldUntil = clockAtLast;
    return count;
}

bool PitchTracker::voicingAt() {
    // Each hold that has run out stays pinned to the clock, so it stays expired however long
    // the silence lasts.
    const int following = SampleClock::next(clock);
    const bool fallingExpired = SampleClock::atOrAfter(following, fallingHoldUntil);
    if (fallingExpired) fallingHoldUntil = clock;
    const bool risingExpired = SampleClock::atOrAfter(following, risingHoldUntil);
    if (risingExpired) risingHoldUntil = clock;
    const bool nowUnvoiced = fallingExpired && risingExpired;
    if (nowUnvoiced == unvoiced) return false;
    unvoiced = nowUnvoiced;
    return true;
}

int PitchTracker::run(const float* x, int n, Report* reports) {
    if (n <= 0) return 0;
    const int start = clock;
    const float before = lastFiltered;
    const int found = filterBlock(x, n);
    const float blockSum = runningSum;
    const float blockLast = lastFiltered;
    int count = 0;
    int from = 0;
    for (int k = 0; k < found; ++k) {
        const int at = crossingAt[k];
        if (at > from) count += voicingStretch(from, at, start, reports + count);
        // The crossing sample, in the order of the per-sample work: the crossing processing
        // sees the clock and the running sum of its own sample.
        clock = SampleClock::wrap(static_cast<long long>(start) + at);
        runningSum = sums[at];
        bool changed = processCrossing(at > 0 ? filtered[at - 1] : before, filtered[at]);
        if (voicingAt()) changed = true;
        if (changed) reports[count++] = Report{at, unvoiced, pitch, period};
        from = at + 1;
    }
    if (n > from) count += voicingStretch(from, n, start, reports + count);
    clock = SampleClock::wrap(static_cast<long long>(start) + n);
    runningSum = blockSum;
    lastFiltered = blockLast;
    return count;
}
