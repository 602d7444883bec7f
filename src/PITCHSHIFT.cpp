// PitchShifter: setup and the splice length. The per-sample tick is inline in PITCHSHIFT.h.
#include "src/PITCHSHIFT.h"

void PitchShifter::init(float sampleRate) {
    if (!buffer) buffer.reset(new float[kRingSize]);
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
    jump = defaultJump;
    ratio = 1.0f;
    activeRatio = 1.0f;
    activeJump = defaultJump;
    fadeStep = 0;
    for (int i = 0; i < kRingSize; ++i) buffer[i] = 0.0f;
    writeIndex = kInitialDelay;
    readPos = 0.0;
}

void PitchShifter::setPeriod(float p) {
    if (!(p > 0.625f && p <= kMaxSplice)) return;
    float d = p;
    while (d < kMinSplice) d = d + p;
    jump = ratio < 1.0f ? -d : d;
}
