// What the fuzzers share: a reader that takes typed values from the fuzzer's bytes (zeros once
// they run out), the plug-in instance they drive (created from the plug-in's own classes, linked
// in), and the block that checks the plug-in's output after every step.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    size_t left() const { return size_ - pos_; }
    void bytes(void* out, size_t n) {
        const size_t have = std::min(n, size_ - pos_);
        if (have > 0) std::memcpy(out, data_ + pos_, have);
        if (have < n) std::memset(static_cast<uint8_t*>(out) + have, 0, n - have);
        pos_ += have;
    }
    template <typename T>
    T take() {
        T v;
        bytes(&v, sizeof v);
        return v;
    }
    uint8_t u8() { return take<uint8_t>(); }
    uint16_t u16() { return take<uint16_t>(); }
    int32_t i32() { return take<int32_t>(); }
    float f32() { return take<float>(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Stops the fuzzer with a finding.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

intptr_t VST2_CALL hostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float);

// One instance of the plug-in, set up as a host does (rate, block size, resume).
class Instance {
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    vst2::AEffect* effect() const { return e_; }
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return e_->dispatcher(e_, opcode, index, value, ptr, opt);
    }
    // One block of a fixed test tone through processReplacing or process; the output must be
    // finite.
    void block(int frames, bool replacing = true);

    static constexpr int kMaxFrames = 4096;

private:
    vst2::AEffect* e_ = nullptr;
    std::vector<float> in_[2], out_[2];
    double phase_ = 0;
};

}  // namespace fuzz
