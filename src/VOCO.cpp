// VoiceCorrector: module ownership, named-parameter routing and the signal path (tracker ->
// correction logic and splice length -> glide -> shifter), run over each block in passes.
#include "src/VOCO.h"

#include <cmath>
#include <cstdint>
#include <cstring>


namespace {

// Rates a host may set lie between 8 kHz and 384 kHz. A rate outside 1 kHz to 1 MHz (zero,
// negative, not a number, absurdly high) cannot be served and keeps the previous rate: the
// derived sample counts would stop making sense or overflow.
inline bool usableRate(float r) { return r >= 1000.0f && r <= 1.0e6f; }

constexpr float kDefaultRate = 44100.0f;

}  // namespace

VoiceCorrector::VoiceCorrector()
    : midiControl(false),
      updatePending(false),
      midiPitch(-1.0f),
      lastRatio(0.0f),
      sampleRate(kDefaultRate) {}

VoiceCorrector::~VoiceCorrector() = default;

void VoiceCorrector::init(float rate) {
    if (usableRate(rate)) sampleRate = rate;
    if (!tracker) tracker = std::make_unique<PitchTracker>();
    if (!logic) logic = std::make_unique<PitchCorrectionLogic>();
    if (!shifter) shifter = std::make_unique<PitchShifter>();
    if (!scratch) scratch = std::make_unique<Scratch>();
    midiControl = false;
    tracker->init(sampleRate);
    logic->init(sampleRate);
    shifter->init(sampleRate);
    reset();
}

void VoiceCorrector::setSampleRate(float rate) {
    if (!tracker || !usableRate(rate)) return;
    sampleRate = rate;
    tracker->setSampleRate(rate);
    logic->setSampleRate(rate);
    shifter->setSampleRate(rate);
}

void VoiceCorrector::reset() {
    if (!tracker) return;
    tracker->reset();
    logic->reset();
    shifter->reset();
    lastRatio = 0.0f;
}

void VoiceCorrector::process(float* input, int count, float* output, bool accumulate) {
    if (input == nullptr || count <= 0) return;
    float* out = output != nullptr ? output : input;
    if (!tracker) {
        // Not initialised: nothing to play yet.
        if (!accumulate)
            for (int i = 0; i < count; ++i) out[i] = 0.0f;
        return;
    }
    for (int done = 0; done < count; done += kChunk) {
        const int n = count - done < kChunk ? count - done : kChunk;
        processChunk(input + done, n, out + done, accumulate, done);
    }
}

// Per sample, in this order: the tracker; when it reports a change (or a MIDI target is
// pending) the logic's update and the shifter's splice length; the logic's glide; the ratio
// (the logic's, or exactly 1 without a voice or without a held MIDI note); the shifter. The
// tracker depends on nothing else, so it runs over the whole piece first; its reports then
// split the piece into runs in which only the glide and the shifter work.
void VoiceCorrector::processChunk(const float* input, int n, float* out, bool accumulate,
                                  int offset) {
    Scratch& s = *scratch;
    // The shifter writes the output where it goes, or next to it when it is to be added.
    pieceOut = accumulate ? s.output : out;
    // A broken (non-finite) sample is silence, not a poisoned filter. Without one, the input is
    // read where it is: every pass reads a sample before the shifter writes its output there.
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, input + i, sizeof bits);
        nonFinite |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
    }
    pieceIn = input;
    if (nonFinite != 0) {
        for (int i = 0; i < n; ++i) s.input[i] = std::isfinite(input[i]) ? input[i] : 0.0f;
        pieceIn = s.input;
    }
    PitchTracker& t = *tracker;
    bool unvoiced = t.unvoiced;
    float pitch = t.pitch, period = t.period;
    const int reports = t.run(pieceIn, n, s.reports);
    if (reportListener != nullptr)
        for (int r = 0; r < reports; ++r)
            reportListener->trackerReported(offset + s.reports[r].at, s.reports[r].unvoiced,
                                            s.reports[r].pitch);

    const bool midi = midiControl;
    const float midiNote = midiPitch;
    const bool noteTarget = !midi || midiNote > 0.0f;  // the logic is consulted
    const bool noteHeld = !midi || midiNote >= 0.0f;   // its ratio applies (0 counts as held)
    int k = 0;
    for (int i = 0; i < n;) {
        const bool changed = k < reports && s.reports[k].at == i;
        if (changed) {
            unvoiced = s.reports[k].unvoiced;
            pitch = s.reports[k].pitch;
            period = s.reports[k].period;
            ++k;
        }
        if (changed || updatePending) {
            updatePending = false;
            if (!unvoiced && noteTarget) {
                logic->update(pitch, midi ? midiNote : 0.0f);
                if (changed) shifter->setPeriod(period);
            }
        }
        const int next = k < reports ? s.reports[k].at : n;
        runBetweenReports(i, next, unvoiced || !noteHeld);
        i = next;
    }
    if (accumulate)
        for (int i = 0; i < n; ++i) out[i] += s.output[i];
}

void VoiceCorrector::runBetweenReports(int from, int to, bool neutral) {
    const float* x = pieceIn + from;
    float* y = pieceOut + from;
    const int n = to - from;
    if (neutral) {
        logic->glide(n);
        lastRatio = 1.0f;
        shifter->run(x, y, n, 1.0f);
        return;
    }
    // While the logic glides, each sample's ratio goes to the shifter at once: the glide's chain
    // of dependent arithmetic and the shifter's work overlap.
    PitchShifter& s = *shifter;
    PitchShifter::Running r = s.load();
    const int gliding = logic->glide(n, [&](int i, float ratio) {
        s.ratioOn(r, ratio);
        y[i] = s.tickOn(r, x[i]);
    });
    s.store(r);
    lastRatio = logic->ratio;
    s.run(x + gliding, y + gliding, n - gliding, lastRatio);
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
        if (tracker) tracker->setParameter(name, value);
    } else if (logic) {
        logic->setParameter(name, value, value2);
    }
}

float VoiceCorrector::getParameter(const char* name) {
    if (!logic || name == nullptr || std::strcmp(name, "corrsmoothf") != 0) return 0.0f;
    return logic->getParameter(name);
}

float VoiceCorrector::getPitch() {
    if (!tracker || tracker->unvoiced) return 0.0f;
    return tracker->pitch;
}
