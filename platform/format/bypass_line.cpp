#include "platform/format/bypass_line.h"

#include <cmath>
#include <cstring>
#include <new>

namespace format {

bool BypassLine::setup(int32_t inputs, int32_t outputs, int32_t delay, int32_t maxPiece,
                       double sampleRate) {
    ring_.reset();
    inputs_ = outputs_ = delay_ = size_ = 0;
    if (inputs < 1 || inputs > 64 || outputs < 0 || outputs > 64 || delay < 0 ||
        delay > (1 << 20) || maxPiece < 1 || maxPiece > (1 << 20) || !std::isfinite(sampleRate) ||
        !(sampleRate > 0.0))
        return false;
    const int32_t size = delay + maxPiece;
    ring_.reset(new (std::nothrow) float[size_t(inputs) * size_t(size)]);
    if (!ring_) return false;
    inputs_ = inputs;
    outputs_ = outputs;
    delay_ = delay;
    size_ = size;
    const double fade = std::floor(sampleRate * kBypassFadeSeconds + 0.5);
    fade_ = fade < 1.0 ? 1 : fade > 1.0e6 ? 1000000 : static_cast<int32_t>(fade);
    reset();
    return true;
}

void BypassLine::reset() {
    if (ring_) std::memset(ring_.get(), 0, sizeof(float) * size_t(inputs_) * size_t(size_));
    write_ = pieceStart_ = 0;
    position_ = bypassed() ? fade_ : 0;
}

void BypassLine::beforePiece(const float* const* inputs, int32_t frames) {
    pieceStart_ = write_;
    if (!ring_ || frames <= 0) return;
    const int32_t n = frames < size_ - delay_ ? frames : size_ - delay_;
    for (int32_t c = 0; c < inputs_; ++c) {
        float* ring = ring_.get() + size_t(c) * size_t(size_);
        const float* in = inputs[c];
        int32_t w = write_;
        for (int32_t i = 0; i < n; ++i) {
            ring[w] = in[i];
            if (++w == size_) w = 0;
        }
    }
    write_ = (write_ + n) % size_;
}

void BypassLine::afterPiece(float* const* outputs, int32_t frames) {
    if (!ring_ || frames <= 0) return;
    const bool on = bypassed();
    if (!on && position_ == 0) return;  // processed output as the effect wrote it
    const int32_t n = frames < size_ - delay_ ? frames : size_ - delay_;
    const int32_t start = (pieceStart_ + size_ - delay_) % size_;
    const float scale = 1.0f / static_cast<float>(fade_);
    int32_t position = position_;
    for (int32_t c = 0; c < outputs_; ++c) {
        const int32_t source = c < inputs_ ? c : inputs_ - 1;
        const float* ring = ring_.get() + size_t(source) * size_t(size_);
        float* out = outputs[c];
        position = position_;
        int32_t r = start;
        for (int32_t i = 0; i < n; ++i) {
            if (on && position < fade_) ++position;
            else if (!on && position > 0) --position;
            const float delayed = ring[r];
            if (position == fade_) out[i] = delayed;
            else if (position > 0) {
                const float g = static_cast<float>(position) * scale;
                out[i] = out[i] + g * (delayed - out[i]);
            }
            if (++r == size_) r = 0;
        }
    }
    position_ = position;
}

}  // namespace format
