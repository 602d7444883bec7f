// PitchShifter: re-pitches the mono signal by reading a 4096-sample delay line at `ratio`
// samples per tick with linear interpolation. When the reader drifts too close to the writer
// (faster) or too far behind it (slower) it is moved by a splice of whole pitch periods, hidden
// under a 64-sample linear crossfade.
//
// Threads: one thread at a time. tick(), setRatio() and setPeriod() are real-time safe;
// init() allocates the ring once.
#pragma once

#include <cmath>
#include <memory>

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

    // Setup: allocates the ring (once), sets the rate, reset.
    void init(float sampleRate);
    // The default splice: 20 ms, at most kMaxSplice. Nothing else changes.
    void setSampleRate(float sampleRate);
    // Empties the ring and restores the 300-sample delay at ratio 1.
    void reset();
    // Derives the splice from a pitch period: its smallest multiple of at least 101 samples.
    // Periods outside (0.625, kMaxSplice] are ignored.
    void setPeriod(float p);

    // Stores the ratio and orients the splice: backward when faster, forward when slower, the
    // default splice at exactly 1. Real-time safe.
    void setRatio(float r) {
        ratio = r;
        if (r < 1.0f) {
            if (jump > 0.0f) jump = -jump;
        } else if (r > 1.0f) {
            if (jump < 0.0f) jump = -jump;
        } else {
            jump = defaultJump;
        }
    }

    // One sample in, one out. Real-time safe.
    float tick(float x) {
        buffer[writeIndex] = x;
        writeIndex = (writeIndex + 1) & kRingMask;

        const int i = static_cast<int>(readPos) & kRingMask;  // readPos >= 0: truncation is floor
        const float y = read(i, static_cast<float>(readPos - static_cast<int>(readPos)));
        const int dist = (writeIndex - i) & kRingMask;
        const bool fade = (activeRatio > 1.0f && dist < 101) ||
                          (activeRatio < 1.0f &&
                           static_cast<float>(dist) > static_cast<float>(kLagMargin) - std::floor(activeJump));
        float out;
        if (!fade) {
            activeJump = jump;
            activeRatio = ratio;
            out = y;
        } else {
            double p2 = readPos - static_cast<double>(activeJump);
            if (p2 < 0.0)
                p2 += kRingSize;
            else if (p2 >= kRingSize)
                p2 -= kRingSize;
            const int i2 = static_cast<int>(p2) & kRingMask;
            const float y2 = read(i2, static_cast<float>(p2 - static_cast<int>(p2)));
            const int k = fadeStep;
            out = (static_cast<float>(k) * y2 + static_cast<float>(kFadeLength - k) * y) /
                  static_cast<float>(kFadeLength);
            if (++fadeStep == kFadeLength) {
                fadeStep = 0;
                readPos = p2;  // the splice is done
            }
        }
        readPos += activeRatio;
        if (readPos >= kRingSize)
            readPos -= kRingSize;
        else if (readPos < 0.0)
            readPos += kRingSize;
        return out;
    }

    // State, in the order of the shifter's data model; public so that tests can inspect it.
    float jump = 0.0f;         // signed splice: positive = back to older input
    float ratio = 1.0f;        // requested by the last setRatio
    float defaultJump = 0.0f;  // splice used when no period applies
    float activeRatio = 1.0f;  // latched for the current stretch of output
    float activeJump = 0.0f;   // latched with it
    int fadeStep = 0;          // position inside a running crossfade
    std::unique_ptr<float[]> buffer;
    int writeIndex = kInitialDelay;
    double readPos = 0.0;

private:
    float read(int i, float fraction) const {
        return (1.0f - fraction) * buffer[i] + fraction * buffer[(i + 1) & kRingMask];
    }
};
