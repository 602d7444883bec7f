// The fuzzers' plug-in instance: the pitch corrector created from its own classes (linked in as
// a static library), driven through its effect record only.
#include "CORVANE_E.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

intptr_t VST2_CALL hostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::kHostVersion ? 2400 : 0;
}

Instance::Instance() {
    auto* plugin = new PitchCorrectorWithEditor(&hostCallback);
    e_ = plugin->getAeffect();
    for (auto& c : in_) c.assign(kMaxFrames, 0.0f);
    for (auto& c : out_) c.assign(kMaxFrames, 0.0f);
    dispatch(vst2::kEffOpen, 0, 0, nullptr, 0.0f);
    dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(vst2::kEffSetBlockSize, 0, 512, nullptr, 0.0f);
    dispatch(vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);
}

Instance::~Instance() {
    dispatch(vst2::kEffMainsChanged, 0, 0, nullptr, 0.0f);
    dispatch(vst2::kEffClose, 0, 0, nullptr, 0.0f);
}

void Instance::block(int frames, bool replacing) {
    if (frames < 0) frames = 0;
    if (frames > kMaxFrames) frames = kMaxFrames;
    for (int i = 0; i < frames; ++i) {
        phase_ += 220.0 / 44100.0;
        if (phase_ >= 1.0) phase_ -= 1.0;
        const float v = phase_ < 0.5 ? 0.5f : -0.5f;
        in_[0][static_cast<size_t>(i)] = v;
        in_[1][static_cast<size_t>(i)] = v * 0.5f;
        out_[0][static_cast<size_t>(i)] = out_[1][static_cast<size_t>(i)] = 0.0f;
    }
    float* ins[3] = {in_[0].data(), in_[1].data(), nullptr};
    float* outs[3] = {out_[0].data(), out_[1].data(), nullptr};
    if (replacing || e_->process == nullptr) {
        e_->processReplacing(e_, ins, outs, frames);
    } else {
        e_->process(e_, ins, outs, frames);
    }
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < frames; ++i) {
            if (!std::isfinite(out_[c][static_cast<size_t>(i)])) finding("non-finite output");
        }
    }
}

}  // namespace fuzz
