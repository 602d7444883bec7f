// The host's own pitch estimate of a recorded voice (YIN: the cumulative mean normalised
// difference function with parabolic refinement), used by the reports and the demo's summary.
// It is independent of the plug-in's tracker, so it can judge any plug-in's output.
//
// The difference function needs the window's autocorrelation at every lag; it is computed
// through real FFTs (kissfft), as the inverse transform of the cross spectrum of the window and
// the longer stretch it is shifted over. The direct sums remain as the reference method.
//
// The estimate streams (PitchStream): samples are pushed in pieces of any size and frames come
// out in order, with memory bounded by one batch of frames whatever the length of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cantorix::tools {

struct PitchFrame {
    double seconds = 0;  // centre of the analysis window
    double hz = 0;       // 0 when unvoiced
    float level = 0;     // RMS of the window
    bool voiced() const { return hz > 0; }
};

struct PitchOptions {
    double minHz = 70;
    double maxHz = 1000;
    double hopSeconds = 0.005;
    double threshold = 0.15;  // dip of the normalised difference that counts as periodic
    float silence = 0.003f;   // windows quieter than this (RMS) are unvoiced (about -50 dBFS)
    bool direct = false;      // the reference method: direct sums instead of FFTs (slower)
    // Threads to share the frames among; 0: one per core the process may run on (its affinity
    // mask), at most kMaxThreads.
    int threads = 0;
    // estimatePitch only: called on the calling thread every few frames with the frames done and
    // their total; it may throw to stop the analysis.
    std::function<void(size_t done, size_t total)> progress;
};

// The whole estimate of a buffer.
std::vector<PitchFrame> estimatePitch(const float* samples, size_t count, double sampleRate,
                                      const PitchOptions& options = {});

// The default's limit: past eight threads the reading of the file and the writing of the
// results on the calling thread bound the speed, while the CPU time of the threads grows.
constexpr size_t kMaxThreads = 8;

// The cores this process may run on (sched_getaffinity), at least 1.
size_t usableCores();

// The same estimate of a stream: `sink` receives every frame, in order, on the thread that calls
// push() or finish(); it may throw, and the stream may then only be destroyed. Frames are those
// of estimatePitch over all the samples pushed, whatever the pieces.
class PitchStream {
public:
    using Sink = std::function<void(const PitchFrame&)>;
    PitchStream(double sampleRate, const PitchOptions& options, Sink sink);
    ~PitchStream();
    PitchStream(const PitchStream&) = delete;
    PitchStream& operator=(const PitchStream&) = delete;

    void push(const float* samples, size_t count);
    // Analyses what is left: every frame whose samples have all come.
    void finish();

    size_t threads() const;     // including the calling thread
    size_t framesDone() const;  // handed to the sink so far
    // How many frames `count` samples give.
    static size_t framesFor(size_t count, double sampleRate, const PitchOptions& options);
    // The samples from one frame to the next (options.hopSeconds, at least one sample).
    static size_t hopFor(double sampleRate, const PitchOptions& options);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Sink sink_;
};

// Note number of a frequency (69 = A4 at 440 Hz) and back.
double hzToNote(double hz);
double noteToHz(double note);

// Statistics of the distance in cents from the nearest allowed note, over voiced frames.
// `allowedMask` has bit k set for pitch class k (0 = C); 0 is taken as all twelve.
struct DeviationStats {
    size_t voicedFrames = 0;
    double medianCents = 0;
    double p90Cents = 0;
};
DeviationStats deviationFromNotes(const std::vector<PitchFrame>& frames, int allowedMask);
// The same statistics counted frame by frame in fixed memory (to a hundredth of a cent).
class DeviationCounter {
public:
    explicit DeviationCounter(int allowedMask) : mask_(allowedMask), counts_(60001, 0) {}
    void add(const PitchFrame& frame);
    DeviationStats stats() const;

private:
    int mask_;
    std::vector<uint32_t> counts_;  // |cents| in hundredths, 0 .. 600.00 (a tritone: the farthest)
    size_t voiced_ = 0;
};
// Signed distance in cents from the nearest allowed note.
double centsFromNearest(double note, int allowedMask);

}  // namespace cantorix::tools
