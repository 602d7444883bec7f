// Shared helpers of the toolkit tests: bitmaps whose every pixel tells where it came from, a
// listener that records what it was told, and pixel checks over rectangles of a frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/gui.h"

namespace guitest {

// A bitmap whose pixel (x, y) is (tag << 22) | (y << 11) | x, so a blit shows exactly which
// source pixel landed where (tag < 4, x and y < 2048).
inline uint32_t codedPixel(int tag, int x, int y) {
    return (uint32_t(tag) << 22) | (uint32_t(y) << 11) | uint32_t(x);
}

inline CBitmap* makeCodedBitmap(int width, int height, int tag = 1) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = codedPixel(tag, x, y);
    return new CBitmap(width, height, pixels.data());
}

inline CBitmap* makeSolidBitmap(int width, int height, uint32_t color) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), color);
    return new CBitmap(width, height, pixels.data());
}

// True when every pixel of `dest` in the frame shows the bitmap's pixel from `source` onwards;
// the first mismatch is reported.
inline ::testing::AssertionResult showsBitmap(const CFrame& frame, const CBitmap& bitmap,
                                              const CRect& dest, const CPoint& source) {
    for (int y = dest.top; y < dest.bottom; ++y)
        for (int x = dest.left; x < dest.right; ++x) {
            const uint32_t want = bitmap.getPixel(source.x + x - dest.left, source.y + y - dest.top);
            const uint32_t got = frame.getPixel(x, y);
            if (want != got)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is 0x" << std::hex << got
                       << ", want 0x" << want;
        }
    return ::testing::AssertionSuccess();
}

// True when every pixel of the rectangle has this colour.
inline ::testing::AssertionResult allPixels(const CFrame& frame, const CRect& rect, uint32_t color) {
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (frame.getPixel(x, y) != color)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is 0x" << std::hex << frame.getPixel(x, y)
                       << ", want 0x" << color;
    return ::testing::AssertionSuccess();
}

struct RecordingListener : CControlListener {
    struct Call {
        CControl* control;
        float value;
    };
    std::vector<Call> calls;
    void valueChanged(CDrawContext* context, CControl* control) override {
        (void)context;
        calls.push_back({control, control->getValue()});
    }
    std::vector<float> values() const {
        std::vector<float> v;
        for (const Call& c : calls) v.push_back(c.value);
        return v;
    }
};

// A headless frame with a black background of the given size.
struct FrameFixture {
    explicit FrameFixture(int width = 200, int height = 120)
        : frame(CRect(0, 0, width, height), nullptr, nullptr) {}
    void draw() {
        frame.updateDirty();
        frame.present();
    }
    CFrame frame;
};

// Sends a click (press and release) at a point.
inline void click(CFrame& frame, CPoint where, int modifiers = 0) {
    frame.mouseDown(where, kLButton | modifiers);
    frame.mouseUp(where, kLButton | modifiers);
}

inline vst2::VstKeyCode key(unsigned char virt, int32_t character = 0) {
    vst2::VstKeyCode k{};
    k.virt = virt;
    k.character = character;
    return k;
}

inline vst2::VstKeyCode character(char c) { return key(0, c); }

}  // namespace guitest
