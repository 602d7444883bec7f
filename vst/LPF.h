// LowPassFilter: two-pole recursive low-pass with a fixed 500 Hz corner and unity gain at DC.
// The pitch tracker runs its input through two of these in cascade so that the zero crossings
// follow the fundamental of the voice rather than its harmonics.
//
// Nothing here allocates; every operation is real-time safe. Called from the audio thread
// (through the tracker) or from setup code, never concurrently.
#pragma once

#include <cfloat>
#include <cmath>

class LowPassFilter {
public:
    float y1 = 0.0f;    // previous output
    float y2 = 0.0f;    // output before that
    float a1 = 0.0f;    // feedback coefficient of y1
    float a2 = 0.0f;    // feedback coefficient of y2
    float gain = 0.0f;  // input coefficient

    // Designs the coefficients for sample rate R (Hz); the state is kept.
    void setSampleRate(float sampleRate);
    // Clears the state.
    void reset() {
        y1 = 0.0f;
        y2 = 0.0f;
    }
    // setSampleRate, then reset.
    void init(float sampleRate) {
        setSampleRate(sampleRate);
        reset();
    }

    // One sample through the filter. Real-time safe, no branches.
    float tick(float x) {
        const float y = a1 * y1 - a2 * y2 + gain * x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // flushDenormals() followed by tick(x), provided y2 is already 0 or normal (as it is whenever
    // the filter runs only through this call after reset(), or after flushDenormals()): y2 then
    // is the flushed y1 of the previous sample, so only y1 needs the test. Real-time safe.
    float flushAndTick(float x) {
        const float f1 = std::fabs(y1) < FLT_MIN ? 0.0f : y1;
        const float y = a1 * f1 - a2 * y2 + gain * x;
        y2 = f1;
        y1 = y;
        return y;
    }

    // Sets each state value whose magnitude lies below the smallest normal float to 0, so that a
    // decaying state never sinks into slow denormal arithmetic.
    void flushDenormals() {
        y1 = std::fabs(y1) < FLT_MIN ? 0.0f : y1;
        y2 = std::fabs(y2) < FLT_MIN ? 0.0f : y2;
    }
};
