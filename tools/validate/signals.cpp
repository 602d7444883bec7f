// Test signals: see signals.h.
#include "tools/validate/signals.h"

namespace cantorix::validate {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

const char* signalName(SignalKind kind) {
    switch (kind) {
        case SignalKind::Voice: return "voice";
        case SignalKind::Noise: return "noise";
        case SignalKind::Silence: return "silence";
        case SignalKind::Square: return "square";
        case SignalKind::Dc: return "dc";
    }
    return "?";
}

SignalGenerator::SignalGenerator(SignalKind kind, double sampleRate, uint64_t seed, float level)
    : kind_(kind), rate_(sampleRate > 0 ? sampleRate : 44100.0), level_(level),
      rng_(static_cast<uint32_t>(seed ^ (seed >> 32))) {
    std::uniform_real_distribution<double> note(45.0, 72.0);  // A2 .. C5
    startNote_ = note(rng_);
    endNote_ = note(rng_);
    glideSeconds_ = std::uniform_real_distribution<double>(0.3, 3.0)(rng_);
    squareHz_ = std::uniform_real_distribution<double>(40.0, 2000.0)(rng_);
    dc_ = std::uniform_int_distribution<int>(0, 1)(rng_) ? 1.0f : -0.5f;
}

float SignalGenerator::next() {
    const double dt = 1.0 / rate_;
    float out = 0.0f;
    switch (kind_) {
        case SignalKind::Voice: {
            // The pitch glides from one note to the other and back, with a 5.5 Hz vibrato of
            // 40 cents; syllables of 0.4 s rise and fall; eight harmonics at 1/k.
            const double cycle = std::fmod(time_, 2 * glideSeconds_) / glideSeconds_;
            const double along = cycle < 1 ? cycle : 2 - cycle;
            const double note = startNote_ + (endNote_ - startNote_) * along +
                                0.4 * std::sin(kTwoPi * vibratoPhase_);
            const double hz = 440.0 * std::exp2((note - 69.0) / 12.0);
            phase_ += hz * dt;
            phase_ -= std::floor(phase_);
            vibratoPhase_ += 5.5 * dt;
            vibratoPhase_ -= std::floor(vibratoPhase_);
            double sum = 0;
            for (int k = 1; k <= 8; ++k) sum += std::sin(kTwoPi * k * phase_) / k;
            const double syllable = std::sin(3.14159265358979 * std::fmod(time_, 0.4) / 0.4);
            out = static_cast<float>(level_ * 0.55 * sum * (0.2 + 0.8 * syllable));
            break;
        }
        case SignalKind::Noise:
            out = level_ * uniform_(rng_);
            break;
        case SignalKind::Silence:
            out = 0.0f;
            break;
        case SignalKind::Square:
            phase_ += squareHz_ * dt;
            phase_ -= std::floor(phase_);
            out = phase_ < 0.5 ? 1.0f : -1.0f;
            break;
        case SignalKind::Dc:
            out = dc_;
            break;
    }
    time_ += dt;
    return out;
}

void SignalGenerator::fill(float* const* channels, int count, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float v = next();
        for (int c = 0; c < count; ++c) {
            channels[c][i] = (kind_ == SignalKind::Noise && c > 0) ? level_ * uniform_(rng_) : v;
        }
    }
}

}  // namespace cantorix::validate
