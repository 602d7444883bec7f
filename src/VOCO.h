// VoiceCorrector: the voice-correction engine. Takes blocks of mono samples, tracks the pitch of
// the voice (PitchTracker), decides the correction (PitchCorrectionLogic with its AllowedNotes)
// and re-pitches the signal (PitchShifter). Configured only through named parameters:
//   "calshift" (A4 in Hz), "ratio" (amount, %), "nqpoffs" (release, ms), "corrsmoothf" (glide
//   half-life, ms), "allowed_notes" (12-bit mask), "note_offset_cent" (class, cents),
//   "tracksmooth" (0..100), "midi_ctrl" (on/off), "midipitch" (MIDI target note, < 0 = none).
//
// Threads: one thread at a time (the plug-in's audio thread for process; setParameter may come
// from wherever the plug-in serialises it). init() allocates and must be called once, before
// anything else; process(), setParameter(), getParameter(), getPitch() and reset() are
// real-time safe (no allocation, no locks, no system calls).
#pragma once

#include <memory>

#include "src/PCLOGIC.h"
#include "src/PITCHSHIFT.h"
#include "vst/PITCHTRACK.h"

// Told of each of the tracker's reports (a change of the tracked pitch or of the voicing) while
// VoiceCorrector::process runs, on its thread and in the order of the samples. `at` counts
// samples from the start of that process call; `pitch` is the published note number, which only
// means something while not `unvoiced`. Must be real-time safe; it cannot change the audio.
class TrackerReportListener {
public:
    virtual void trackerReported(int at, bool unvoiced, float pitch) = 0;

protected:
    ~TrackerReportListener() = default;
};

class VoiceCorrector {
public:
    VoiceCorrector();
    ~VoiceCorrector();
    VoiceCorrector(const VoiceCorrector&) = delete;
    VoiceCorrector& operator=(const VoiceCorrector&) = delete;

    // Creates the modules, gives them their defaults at this sample rate (Hz), then reset().
    void init(float sampleRate);
    // Recomputes every rate-dependent value from the stored parameters; running state is kept.
    void setSampleRate(float sampleRate);
    // Clears running state; parameters, mask and rate survive.
    void reset();
    // Runs count samples. A null output writes the result back into input; accumulate adds it to
    // the output instead of replacing it. Non-finite input samples are taken as silence.
    void process(float* input, int count, float* output, bool accumulate);
    // Sets one named parameter; unknown names are ignored.
    void setParameter(const char* name, float value, float value2);
    // "corrsmoothf" gives the glide half-life in ms; every other name gives 0.
    float getParameter(const char* name);
    // The smoothed tracked pitch as a note number, or 0 while no voice is present.
    float getPitch();

    // Read access for meters and tests.
    const PitchTracker* getTracker() const { return tracker.get(); }
    const PitchCorrectionLogic* getLogic() const { return logic.get(); }
    const PitchShifter* getShifter() const { return shifter.get(); }
    // The ratio handed to the shifter for the most recent sample.
    float getLastRatio() const { return lastRatio; }
    // Who is told of the tracker's reports from now on (null: nobody). Same thread as process.
    void setReportListener(TrackerReportListener* listener) { reportListener = listener; }

    // Samples per pass: process() runs its block in pieces of at most this many.
    static constexpr int kChunkSize = 512;

private:
    static constexpr int kChunk = kChunkSize;
    static_assert(kChunk <= PitchTracker::kMaxBlock, "the tracker runs whole pieces");
    // The passes' buffers.
    struct Scratch {
        float input[kChunk];   // a piece's input with non-finite samples, replaced by 0
        float output[kChunk];  // the piece's output when it is added to the caller's
        PitchTracker::Report reports[kChunk];
    };

    // One piece of at most kChunk samples, in passes: the tracker over the whole piece, then the
    // correction logic and the shifter over the runs between the tracker's reports.
    // `offset` is the piece's first sample within the process call (for the report listener).
    void processChunk(const float* input, int count, float* output, bool accumulate, int offset);
    // Samples [from, to) of the piece, in which the tracker reports nothing: the logic's glide
    // and the shifter, at the logic's ratio or, when `neutral`, at ratio 1.
    void runBetweenReports(int from, int to, bool neutral);

    std::unique_ptr<PitchTracker> tracker;
    std::unique_ptr<PitchCorrectionLogic> logic;
    std::unique_ptr<PitchShifter> shifter;
    std::unique_ptr<Scratch> scratch;  // the passes' buffers, allocated by init()
    TrackerReportListener* reportListener = nullptr;
    const float* pieceIn = nullptr;  // the current piece's input (finite samples only)
    float* pieceOut = nullptr;       // where the shifter writes it
    bool midiControl;
    bool updatePending;
    float midiPitch;
    float lastRatio;
    float sampleRate;
};
