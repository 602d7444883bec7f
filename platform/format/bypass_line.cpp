#include "platform/format/bypass_line.h"

#include <cmath>
#include <cstring>
#include <new>

namespace format {

bool BypassLine::setup(int32_t inputs, int32_t outputs, int32_t delay, int32_t maxPiece,
                       double sampleRate) {
    ring_.reset();
    inputs_ = outputs_ = delay_ = size_ = 0;
    reset();  // until it serves, the line mixes nothing in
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
    fade_ = fade < 1.0 ? 1 : fade > 1.0e6 ? 1000000
                                          : static_cast<int32_t>(fade);
    reset();
    return true;
}

void BypassLine::reset() {
    if (ring_) std::memset(ring_.get(), 0, sizeof(float) * size_t(inputs_) * size_t(size_));
    write_ = pieceStart_ = 0;
    position_ = bypassed() ? fade_ : 0;
    const bool engaged = ring_ != nullptr && bypassed();
    if (engaged != engaged_) switchedAt_ = ran_;
    engaged_ = engaged;
}

int32_t BypassLine::switchedWithin(int32_t frames) const {
    const int64_t from = ran_ - (frames > 0 ? frames : 0);
    if (switchedAt_ < from || switchedAt_ >= ran_ || switchedAt_ < 0) return -1;
    return static_cast<int32_t>(switchedAt_ - from);
}

void BypassLine::beforePiece(const float* const* inputs, int32_t frames) {
    pieceStart_ = write_;
    if (!ring_ || frames <= 0) return;
    const int32_t n = frames < size_ - delay_ ? frames : size_ - delay_;
    // At most two runs: up to the ring's end, then from its start.
    const int32_t first = n < size_ - write_ ? n : size_ - write_;
    for (int32_t c = 0; c < inputs_; ++c) {
        float* ring = ring_.get() + size_t(c) * size_t(size_);
        std::memcpy(ring + write_, inputs[c], sizeof(float) * size_t(first));
        std::memcpy(ring, inputs[c] + first, sizeof(float) * size_t(n - first));
    }
    write_ = (write_ + n) % size_;
}

void BypassLine::afterPiece(float* const* outputs, int32_t frames) {
    if (!ring_ || frames <= 0) return;
    const bool on = bypassed();
    if (on != engaged_) {
        engaged_ = on;
        switchedAt_ = ran_;
    }
    ran_ += frames;
    if (!on && position_ == 0) return;  // processed output as the effect wrote it
    const int32_t n = frames < size_ - delay_ ? frames : size_ - delay_;
    const int32_t start = (pieceStart_ + size_ - delay_) % size_;
    const int32_t first = n < size_ - start ? n : size_ - start;
    // Frames until the crossfade ends (all of the piece when it has ended).
    const int32_t fading = on ? fade_ - position_ : position_;
    const float scale = 1.0f / static_cast<float>(fade_);
    for (int32_t c = 0; c < outputs_; ++c) {
        const int32_t source = c < inputs_ ? c : inputs_ - 1;
        const float* ring = ring_.get() + size_t(source) * size_t(size_);
        float* out = outputs[c];
        int32_t position = position_;
        int32_t i = 0;
        for (; i < n && i < fading; ++i) {
            position += on ? 1 : -1;
            const float delayed = ring[i < first ? start + i : i - first];
            if (position == fade_) out[i] = delayed;
            else if (position > 0) {
                const float g = static_cast<float>(position) * scale;
                out[i] = out[i] + g * (delayed - out[i]);
            }
        }
        if (on && i < n) {  // past the crossfade: the delayed input itself
            if (i < first) std::memcpy(out + i, ring + start + i, sizeof(float) * size_t(first - i));
            const int32_t from = i > first ? i : first;
            std::memcpy(out + from, ring + (from - first), sizeof(float) * size_t(n - from));
        }
    }
    const int32_t moved = n < fading ? n : fading;
    position_ += on ? moved : -moved;
}

}  // namespace format
