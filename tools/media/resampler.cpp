// Streaming sample-rate conversion through libsamplerate.
#include "tools/media/resampler.h"

#include <samplerate.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace cantorix::tools {

namespace {
constexpr int64_t kInputChunk = 16384;
}

Resampler::Resampler(AudioReader& reader, int rate)
    : reader_(reader), rate_(rate), channels_(reader.channels()),
      ratio_(static_cast<double>(rate) / reader.sampleRate()),
      frames_(reader.frames() < 0 ? -1 : static_cast<int64_t>(std::llround(reader.frames() * ratio_))),
      input_(static_cast<size_t>(kInputChunk * reader.channels())) {
    if (!src_is_valid_ratio(ratio_)) {
        throw std::runtime_error("cannot convert " + std::to_string(reader.sampleRate()) + " Hz to " +
                                 std::to_string(rate) + " Hz");
    }
    int error = 0;
    state_ = reinterpret_cast<SRC_STATE_tag*>(src_new(SRC_SINC_MEDIUM_QUALITY, channels_, &error));
    if (state_ == nullptr) throw std::runtime_error(std::string("sample-rate converter: ") + src_strerror(error));
}

Resampler::~Resampler() {
    if (state_ != nullptr) src_delete(reinterpret_cast<SRC_STATE*>(state_));
}

int64_t Resampler::read(float* out, int64_t frames) {
    int64_t produced = 0;
    while (produced < frames && !done_) {
        if (inputUsed_ >= inputFrames_ && !endOfInput_) {
            inputFrames_ = reader_.read(input_.data(), kInputChunk);
            inputUsed_ = 0;
            endOfInput_ = inputFrames_ == 0;
        }
        SRC_DATA d;
        d.data_in = input_.data() + inputUsed_ * channels_;
        d.input_frames = static_cast<long>(inputFrames_ - inputUsed_);
        d.data_out = out + produced * channels_;
        d.output_frames = static_cast<long>(frames - produced);
        d.end_of_input = endOfInput_ ? 1 : 0;
        d.src_ratio = ratio_;
        d.input_frames_used = d.output_frames_gen = 0;
        const int error = src_process(reinterpret_cast<SRC_STATE*>(state_), &d);
        if (error != 0) throw std::runtime_error(std::string("sample-rate converter: ") + src_strerror(error));
        inputUsed_ += d.input_frames_used;
        produced += d.output_frames_gen;
        if (endOfInput_ && d.output_frames_gen == 0) done_ = true;
    }
    return produced;
}

}  // namespace cantorix::tools
