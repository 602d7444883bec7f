// VoiceCorrector: module ownership, named-parameter routing and the per-sample signal path
// (tracker -> correction logic and splice length -> glide -> shifter).
#include "src/VOCO.h"

#include <cmath>
#include <cstring>

#include "src/PCLOGIC.h"
#include "src/PITCHSHIFT.h"
#include "vst/PITCHTRACK.h"

namespace {

// Rates a host may set lie between 8 kHz and 384 kHz. A rate outside 1 kHz to 1 MHz (zero,
// negative, not a number, absurdly high) cannot be served and keeps the previous rate: the
// derived sample counts would stop making sense or overflow.
inline bool usableRate(float r) { return r >= 1000.0f && r <= 1.0e6f; }

constexpr float kDefaultRate = 44100.0f;

}  // namespace

VoiceCorrector::VoiceCorrector()
    : tracker(nullptr),
      logic(nullptr),
      shifter(nullptr),
      midiControl(false),
      updatePending(false),
      midiPitch(-1.0f),
      lastRatio(0.0f),
      sampleRate(kDefaultRate) {}

VoiceCorrector::~VoiceCorrector() {
    delete tracker;
    delete logic;
    delete shifter;
}

void VoiceCorrector::init(float rate) {
    if (usableRate(rate)) sampleRate = rate;
    if (tracker == nullptr) tracker = new PitchTracker();
    if (logic == nullptr) logic = new PitchCorrectionLogic();
    if (shifter == nullptr) shifter = new PitchShifter();
    midiControl = false;
    tracker->init(sampleRate);
    logic->init(sampleRate);
    shifter->init(sampleRate);
    reset();
}

void VoiceCorrector::setSampleRate(float rate) {
    if (tracker == nullptr || !usableRate(rate)) return;
    sampleRate = rate;
    tracker->setSampleRate(rate);
    logic->setSampleRate(rate);
    shifter->setSampleRate(rate);
}

void VoiceCorrector::reset() {
    if (tracker == nullptr) return;
    tracker->reset();
    logic->reset();
    shifter->reset();
    lastRatio = 0.0f;
}

void VoiceCorrector::process(float* input, int count, float* output, bool accumulate) {
    if (input == nullptr || count <= 0) return;
    float* out = output != nullptr ? output : input;
    if (tracker == nullptr) {
        // Not initialised: nothing to play yet.
        if (!accumulate)
            for (int i = 0; i < count; ++i) out[i] = 0.0f;
        return;
    }
    PitchTracker& t = *tracker;
    PitchCorrectionLogic& l = *logic;
    PitchShifter& s = *shifter;
    // The tracker's and the shifter's per-sample state stays in locals (registers) for the
    // whole block; only the rare crossing processing touches the objects.
    PitchTracker::Running tr = t.load();
    PitchShifter::Running sr = s.load();
    bool pending = updatePending;
    float ratioApplied = lastRatio;
    const bool midi = midiControl;
    const float midiNote = midiPitch;
    const bool noteTarget = !midi || midiNote > 0.0f;  // the logic is consulted
    const bool noteHeld = !midi || midiNote >= 0.0f;   // its ratio applies (0 counts as held)
    for (int i = 0; i < count; ++i) {
        float x = input[i];
        if (!std::isfinite(x)) x = 0.0f;  // a broken sample is silence, not a poisoned filter

        const bool changed = t.step(tr, x);
        if (changed || pending) {
            pending = false;
            if (!tr.unvoiced && noteTarget) {
                l.update(t.pitch, midi ? midiNote : 0.0f);
                if (changed) s.periodOn(sr, t.period);
            }
        }
        l.tick();
        ratioApplied = (!tr.unvoiced && noteHeld) ? l.ratio : 1.0f;
        s.ratioOn(sr, ratioApplied);
        const float y = s.tickOn(sr, x);
        if (accumulate)
            out[i] += y;
        else
            out[i] = y;
    }
    t.store(tr);
    s.store(sr);
    updatePending = pending;
    lastRatio = ratioApplied;
}

void VoiceCorrector::setParameter(const char* name, float value, float value2) {
    if (name == nullptr) return;
    if (std::strcmp(name, "midipitch") == 0) {
        midiPitch = value;
        updatePending = true;
    } else if (std::strcmp(name, "midi_ctrl") == 0) {
        if (value != 0.0f) {
            midiControl = true;
            midiPitch = -1.0f;
            updatePending = true;
        } else {
            midiControl = false;
        }
    } else if (std::strcmp(name, "tracksmooth") == 0) {
        if (tracker != nullptr) tracker->setParameter(name, value);
    } else if (logic != nullptr) {
        logic->setParameter(name, value, value2);
    }
}

float VoiceCorrector::getParameter(const char* name) {
    if (logic == nullptr || name == nullptr || std::strcmp(name, "corrsmoothf") != 0) return 0.0f;
    return logic->getParameter(name);
}

float VoiceCorrector::getPitch() {
    if (tracker == nullptr || tracker->unvoiced) return 0.0f;
    return tracker->pitch;
}
