// Streaming sample-rate conversion of an audio file's frames (libsamplerate, medium sinc
// quality), so that a render can run the plug-in at another rate than the file's.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/media/audio_file.h"

struct SRC_STATE_tag;

namespace cantorix::tools {

class Resampler {
public:
    // Converts what `reader` delivers to `rate`. Throws std::runtime_error when the
    // converter cannot be set up (a ratio beyond 1:256).
    Resampler(AudioReader& reader, int rate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int rate() const { return rate_; }
    // About how many frames the whole file gives at the new rate (-1: not known).
    int64_t frames() const { return frames_; }
    // Reads up to `frames` interleaved frames at the new rate; 0 at the end.
    int64_t read(float* interleaved, int64_t frames);

private:
    AudioReader& reader_;
    SRC_STATE_tag* state_ = nullptr;
    int rate_;
    int channels_;
    double ratio_;
    int64_t frames_;
    std::vector<float> input_;
    int64_t inputFrames_ = 0;  // frames in input_
    int64_t inputUsed_ = 0;    // frames of input_ already consumed
    bool endOfInput_ = false;
    bool done_ = false;
};

}  // namespace cantorix::tools
