// Basic value types of the toolkit: points, rectangles, colours, fonts, text alignment, mouse
// button and modifier bits, and the bound on every text the toolkit keeps.
#pragma once

#include <cstdint>

// Every text a control keeps (menu entries, text fields, displays) holds at most this many
// characters; buffers that receive such a text need kMaxTextLength + 1 bytes.
constexpr int kMaxTextLength = 255;
constexpr int kMaxTextSize = kMaxTextLength + 1;

struct CPoint {
    int x = 0;
    int y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int x, int y) : x(x), y(y) {}
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
};

// A rectangle in frame pixels; right and bottom are exclusive.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr CRect offset(int dx, int dy) const {
        return CRect(left + dx, top + dy, right + dx, bottom + dy);
    }
    // The common part of both rectangles (empty when they do not meet).
    constexpr CRect intersect(const CRect& o) const {
        CRect r(left > o.left ? left : o.left, top > o.top ? top : o.top,
                right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom);
        return r.isEmpty() ? CRect() : r;
    }
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr CRect unite(const CRect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return CRect(left < o.left ? left : o.left, top < o.top ? top : o.top,
                     right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom);
    }
    constexpr bool overlaps(const CRect& o) const { return !intersect(o).isEmpty(); }
    constexpr bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const CRect& o) const { return !(*this == o); }
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    constexpr CColor() = default;
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b) : red(r), green(g), blue(b) {}
    constexpr uint32_t pixel() const {
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    }
    constexpr bool operator==(const CColor& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor kBlackCColor(0, 0, 0);
constexpr CColor kWhiteCColor(255, 255, 255);
constexpr CColor kGreyCColor(128, 128, 128);
constexpr CColor kRedCColor(255, 0, 0);
constexpr CColor kGreenCColor(0, 255, 0);
constexpr CColor kBlueCColor(0, 0, 255);
constexpr CColor kYellowCColor(255, 255, 0);

// Font numbers. The toolkit carries one face (a sans face metric-compatible with Arial, 9 px);
// every font number draws with it.
using CFont = int;
constexpr CFont kNormalFontVerySmall = 6;

enum CHoriTxtAlign { kLeftText = 0,
                     kCenterText = 1,
                     kRightText = 2 };

enum CLineStyle { kLineSolid = 0 };

// Bits of the `buttons` argument of mouse events: the buttons held and the modifier keys.
enum CButtonState : int {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
};

// Knob modes a host may set (the VST knob-mode values).
enum CKnobMode : int32_t { kCircularMode = 0,
                           kRelativeCircularMode = 1,
                           kLinearMode = 2 };
