// The host's own pitch estimate of a recorded voice (YIN: the cumulative mean normalised
// difference function with parabolic refinement), used by the reports and the demo's summary.
// It is independent of the plug-in's tracker, so it can judge any plug-in's output.
//
// The difference function needs the window's autocorrelation at every lag; it is computed
// through real FFTs (kissfft), as the inverse transform of the cross spectrum of the window and
// the longer stretch it is shifted over. The direct sums remain as the reference method.
#pragma once

#include <cstddef>
#include <functional>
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
    double threshold = 0.15;   // dip of the normalised difference that counts as periodic
    float silence = 0.003f;    // windows quieter than this (RMS) are unvoiced (about -50 dBFS)
    bool direct = false;       // the reference method: direct sums instead of FFTs (slower)
    int threads = 0;           // threads to share the frames among; 0: one per core (at most 16)
    // Called on the calling thread every few frames with the frames done and their total; it
    // may throw to stop the analysis (the other threads then stop after their current frame).
    std::function<void(size_t done, size_t total)> progress;
};

std::vector<PitchFrame> estimatePitch(const float* samples, size_t count, double sampleRate,
                                      const PitchOptions& options = {});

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
// Signed distance in cents from the nearest allowed note.
double centsFromNearest(double note, int allowedMask);

}  // namespace cantorix::tools
