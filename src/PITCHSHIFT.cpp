// PitchShifter: setup and the splice length. The per-sample tick is inline in PITCHSHIFT.h.
#include "src/PITCHSHIFT.h"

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
