// Test signals for the validator and the soak: a voice-like tone (a gliding, vibrating pitch with
// falling harmonics and a syllable envelope), white noise, silence, full-scale square waves and
// DC. Every generator is seeded, so a run can be replayed sample for sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace cantorix::validate {

enum class SignalKind { Voice,
                        Noise,
                        Silence,
                        Square,
                        Dc };
constexpr int kSignalKinds = 5;
const char* signalName(SignalKind kind);

class SignalGenerator {
public:
    SignalGenerator(SignalKind kind, double sampleRate, uint64_t seed, float level = 0.7f);

    SignalKind kind() const { return kind_; }
    float next();
    // Fills `frames` samples of `channels` planar buffers with the same mono signal, except
    // noise, which differs per channel.
    void fill(float* const* channels, int count, int frames);

private:
    SignalKind kind_;
    double rate_;
    float level_;
    std::mt19937 rng_;
    std::uniform_real_distribution<float> uniform_{-1.0f, 1.0f};
    double phase_ = 0;         // of the fundamental, in cycles
    double vibratoPhase_ = 0;  // in cycles
    double time_ = 0;          // seconds since the start
    double startNote_ = 57, endNote_ = 64, glideSeconds_ = 1.5;
    double squareHz_ = 110;
    float dc_ = 0.5f;
};

}  // namespace cantorix::validate
