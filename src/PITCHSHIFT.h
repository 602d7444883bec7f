// PitchShifter: re-pitches the mono signal by reading a 4096-sample delay line at `ratio`
// samples per tick with linear interpolation. When the reader drifts too close to the writer
// (faster) or too far behind it (slower) it is moved by a splice of whole pitch periods, hidden
// under a 64-sample linear crossfade.
//
// Sections: constants and setup; per-sample operations; block processing (the same operations on
// a copy of the running state that a caller's loop keeps in registers); state.
// Threads: one thread at a time. Everything but init() is real-time safe. The ring lives inside
// the object (16 KiB), so the engine allocates it when it creates the shifter.
#pragma once

#include <cmath>

class PitchShifter {
public:
    static constexpr int kRingSize = 4096;
    static constexpr int kRingMask = kRingSize - 1;
    static constexpr int kFadeLength = 64;
    static constexpr float kMinSplice = 101.0f;  // also the closest the reader may come
    static constexpr int kInitialDelay = 300;
    static constexpr int kLagMargin = 10;
    // Longest splice: with the 101-sample approach, the crossfade and the interpolation it still
    // leaves every read inside the ring. 20 ms up to 192 kHz; shorter splices above.
    static constexpr float kMaxSplice = 3840.0f;

    PitchShifter() = default;
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    // Setup: sets the rate, then reset.
    void init(float sampleRate);
    // The default splice: 20 ms, kept within 101 to kMaxSplice samples. Nothing else changes.
    void setSampleRate(float sampleRate);
    // Empties the ring and restores the 300-sample delay at ratio 1.
    void reset();
    // Derives the splice from a pitch period: its smallest multiple of at least 101 samples.
    // Periods outside (0.625, kMaxSplice] are ignored. Real-time safe.
    void setPeriod(float p) {
        Running r = load();
        periodOn(r, p);
        store(r);
    }

    // Stores the ratio and orients the splice: backward when faster, forward when slower, the
    // default splice at exactly 1. Real-time safe.
    void setRatio(float ratioNow) {
        Running r = load();
        ratioOn(r, ratioNow);
        store(r);
    }

    // One sample in, one out. Real-time safe.
    float tick(float x) {
        Running r = load();
        const float y = tickOn(r, x);
        store(r);
        return y;
    }

    // Block processing: load() copies out the state that every sample reads and writes;
    // periodOn(), ratioOn() and tickOn() do on it exactly what setPeriod(), setRatio() and tick()
    // do; store() puts it back. Between load() and store() the object's copy is stale; a
    // caller's loop keeps the copy in registers. Real-time safe.
    struct Running {
        float jump, lagLimit, ratio, activeRatio, activeJump, activeLagLimit;
        int fadeStep, writeIndex;
        double readPos;
    };
    Running load() const {
        return Running{jump, lagLimit, ratio, activeRatio, activeJump, activeLagLimit,
                       fadeStep, writeIndex, readPos};
    }
    void store(const Running& r) {
        jump = r.jump;
        lagLimit = r.lagLimit;
        ratio = r.ratio;
        activeRatio = r.activeRatio;
        activeJump = r.activeJump;
        activeLagLimit = r.activeLagLimit;
        fadeStep = r.fadeStep;
        writeIndex = r.writeIndex;
        readPos = r.readPos;
    }

    // The lag beyond which a slower reader splices, 10 - floor(jump), is kept with every change
    // of jump so that the per-sample work needs no rounding call.
    static void setJump(Running& r, float j) {
        r.jump = j;
        r.lagLimit = static_cast<float>(kLagMargin) - std::floor(j);
    }

    static void periodOn(Running& r, float p) {
        if (!(p > 0.625f && p <= kMaxSplice)) return;
        float d = p;
        while (d < kMinSplice) d = d + p;
        setJump(r, r.ratio < 1.0f ? -d : d);
    }

    void ratioOn(Running& r, float ratioNow) const {
        r.ratio = ratioNow;
        if (ratioNow < 1.0f) {
            if (r.jump > 0.0f) setJump(r, -r.jump);
        } else if (ratioNow > 1.0f) {
            if (r.jump < 0.0f) setJump(r, -r.jump);
        } else if (r.jump != defaultJump) {
            setJump(r, defaultJump);
        }
    }

    float tickOn(Running& r, float x) {
        buffer[r.writeIndex] = x;
        r.writeIndex = (r.writeIndex + 1) & kRingMask;

        const int whole = static_cast<int>(r.readPos);  // readPos >= 0: truncation is floor
        const int i = whole & kRingMask;
        const float y = read(i, static_cast<float>(r.readPos - whole));
        const int dist = (r.writeIndex - i) & kRingMask;
        // A crossfade that has begun runs to its end. A fast reader that starts one close to the
        // writer can pass it within the 64 samples; its distance then wraps to nearly the whole
        // ring, and a crossfade judged by the distance alone would stop half done and leave the
        // reader playing input from a ring ago (silence after a rest).
        const bool fade = r.fadeStep != 0 || (r.activeRatio > 1.0f && dist < 101) ||
                          (r.activeRatio < 1.0f && static_cast<float>(dist) > r.activeLagLimit);
        float out;
        if (!fade) {
            r.activeJump = r.jump;
            r.activeLagLimit = r.lagLimit;
            r.activeRatio = r.ratio;
            out = y;
        } else {
            double p2 = r.readPos - static_cast<double>(r.activeJump);
            if (p2 < 0.0)
                p2 += kRingSize;
            else if (p2 >= kRingSize)
                p2 -= kRingSize;
            const int whole2 = static_cast<int>(p2);
            const float y2 = read(whole2 & kRingMask, static_cast<float>(p2 - whole2));
            const int k = r.fadeStep;
            out = (static_cast<float>(k) * y2 + static_cast<float>(kFadeLength - k) * y) /
                  static_cast<float>(kFadeLength);
            if (++r.fadeStep == kFadeLength) {
                r.fadeStep = 0;
                r.readPos = p2;  // the splice is done
            }
        }
        r.readPos += r.activeRatio;
        if (r.readPos >= kRingSize)
            r.readPos -= kRingSize;
        else if (r.readPos < 0.0)
            r.readPos += kRingSize;
        return out;
    }

    // Block processing: what setRatio(ratioNow) followed by tick() does for each of n samples,
    // with the running state in registers; between splices a sample is only the write, the
    // interpolated read and (where a splice can start) the test. Real-time safe.
    void run(const float* x, float* y, int n, float ratioNow);

    // State, in the order of the shifter's data model; public so that tests can inspect it.
    float jump = 0.0f;         // signed splice: positive = back to older input
    float ratio = 1.0f;        // requested by the last setRatio
    float defaultJump = 0.0f;  // splice used when no period applies
    float activeRatio = 1.0f;  // latched for the current stretch of output
    float activeJump = 0.0f;   // latched with it
    int fadeStep = 0;          // position inside a running crossfade
    float buffer[kRingSize];   // the delay line, allocated with the shifter
    int writeIndex = kInitialDelay;
    double readPos = 0.0;

private:
    // run()'s samples from i on while no splice starts, for a ratio and splice already latched;
    // returns the first sample not done (n, or the one at which a splice starts).
    // How a run between splices sees that the next splice starts.
    enum class SpliceTest { kNever,
                            kCaughtUp,
                            kFallenBehind };
    template <SpliceTest test>
    int runBetweenSplices(Running& r, const float* x, float* y, int i, int n);

    float read(int i, float fraction) const {
        return (1.0f - fraction) * buffer[i] + fraction * buffer[(i + 1) & kRingMask];
    }

    float lagLimit = 0.0f;
    float activeLagLimit = 0.0f;
};
