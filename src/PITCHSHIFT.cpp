// PitchShifter: setup and block processing. The per-sample operations are inline in
// PITCHSHIFT.h.
#include "src/PITCHSHIFT.h"

#include <cmath>

void PitchShifter::init(float sampleRate) {
    setSampleRate(sampleRate);
    reset();
}

void PitchShifter::setSampleRate(float sampleRate) {
    float d = static_cast<float>(static_cast<double>(sampleRate) * 0.02);
    if (!(d <= kMaxSplice)) d = kMaxSplice;
    if (!(d >= kMinSplice)) d = kMinSplice;
    defaultJump = d;
}

void PitchShifter::reset() {
    Running r = load();
    setJump(r, defaultJump);
    r.ratio = 1.0f;
    r.activeRatio = 1.0f;
    r.activeJump = defaultJump;
    r.activeLagLimit = r.lagLimit;
    r.fadeStep = 0;
    r.writeIndex = kInitialDelay;
    r.readPos = 0.0;
    store(r);
    for (int i = 0; i < kRingSize; ++i) buffer[i] = 0.0f;
}

void PitchShifter::run(const float* x, float* y, int n, float ratioNow) {
    if (n <= 0) return;
    Running r = load();
    ratioOn(r, ratioNow);  // the same ratio again would change nothing
    int i = 0;
    while (i < n) {
        // While no splice runs and the latched ratio and splice are the current ones (so that
        // latching them again changes nothing), a sample is only the write, the interpolated
        // read and the test whether a splice starts.
        if (r.fadeStep == 0 && r.activeRatio == r.ratio && r.activeJump == r.jump &&
            r.activeLagLimit == r.lagLimit) {
            if (r.activeRatio > 1.0f)
                i = runBetweenSplices<SpliceTest::kCaughtUp>(r, x, y, i, n);
            else if (r.activeRatio < 1.0f)
                i = runBetweenSplices<SpliceTest::kFallenBehind>(r, x, y, i, n);
            else if (r.activeRatio == 1.0f)
                i = runBetweenSplices<SpliceTest::kNever>(r, x, y, i, n);
        }
        if (i < n) {
            y[i] = tickOn(r, x[i]);
            ++i;
        }
    }
    store(r);
}

template <PitchShifter::SpliceTest test>
int PitchShifter::runBetweenSplices(Running& r, const float* x, float* y, int i, int n) {
    unsigned writeIndex = static_cast<unsigned>(r.writeIndex);
    double readPos = r.readPos;
    const double step = r.activeRatio;
    const float lagLimit = r.activeLagLimit;
    auto sample = [&](unsigned slot, int whole) {
        buffer[writeIndex] = x[i];
        writeIndex = (writeIndex + 1) & kRingMask;
        const float fraction = static_cast<float>(readPos - whole);
        y[i] = (1.0f - fraction) * buffer[slot] + fraction * buffer[(slot + 1) & kRingMask];
        readPos += step;
        if (readPos >= kRingSize)
            readPos -= kRingSize;
        else if (test == SpliceTest::kFallenBehind && readPos < 0.0)  // only below ratio 1
            readPos += kRingSize;
    };
    while (i < n) {
        const int whole = static_cast<int>(readPos);  // readPos >= 0: truncation is floor
        const unsigned slot = static_cast<unsigned>(whole) & kRingMask;
        const unsigned dist = (writeIndex + 1 - slot) & kRingMask;  // after this sample's write
        if (test == SpliceTest::kCaughtUp && dist < 101) break;
        if (test == SpliceTest::kFallenBehind && static_cast<float>(static_cast<int>(dist)) > lagLimit) break;
        // The distance moves by less than |step - 1| plus the rounding of the position (far
        // below 1e-6 a sample) each sample, so the samples that cannot reach the splice
        // distance need no test.
        double untested = 0.0;
        if (test == SpliceTest::kCaughtUp && step > 1.0) {
            untested = (static_cast<double>(dist) - 103.0) / (step - 1.0 + 1e-6);
        } else if (test == SpliceTest::kFallenBehind && step > 0.0 && lagLimit < 4096.0f) {
            untested = (std::floor(static_cast<double>(lagLimit)) - dist - 2.0) / (1.0 - step + 1e-6);
        }
        if (test == SpliceTest::kNever) untested = n;  // no splice starts at ratio 1
        sample(slot, whole);
        ++i;
        // Kept within the piece before it becomes a whole number (a ratio next to 1 gives a
        // count far beyond any piece).
        const int end = untested >= n - i ? n : i + (untested > 0.0 ? static_cast<int>(untested) : 0);
        while (i < end) {
            // And the samples whose position stays below the end of the ring (with a sample's
            // margin for the rounding) need no wrap test either.
            int unwrapped = end;
            if (step > 0.0) {
                const double room = (kRingSize - 1.0 - readPos) / step;
                if (room < end - i) unwrapped = i + (room > 0.0 ? static_cast<int>(room) : 0);
            }
            for (; i < unwrapped; ++i) {
                const int w = static_cast<int>(readPos);
                const unsigned at = static_cast<unsigned>(w) & kRingMask;
                buffer[writeIndex] = x[i];
                writeIndex = (writeIndex + 1) & kRingMask;
                const float fraction = static_cast<float>(readPos - w);
                y[i] = (1.0f - fraction) * buffer[at] + fraction * buffer[(at + 1) & kRingMask];
                readPos += step;
            }
            if (i < end) {
                const int w = static_cast<int>(readPos);
                sample(static_cast<unsigned>(w) & kRingMask, w);
                ++i;
            }
        }
    }
    r.writeIndex = static_cast<int>(writeIndex);
    r.readPos = readPos;
    return i;
}
