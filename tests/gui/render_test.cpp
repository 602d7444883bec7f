// The software renderer: blits with source offsets and clipping, lines, rectangles, text, and
// the frame's dirty redraw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui_test_support.h"

using namespace guitest;

namespace {

struct Canvas {
    explicit Canvas(int w = 40, int h = 30, uint32_t fill = 0x111111)
        : pixels(size_t(w) * h, fill), context(pixels.data(), w, h) {}
    std::vector<uint32_t> pixels;
    CDrawContext context;
    uint32_t at(int x, int y) const { return context.getPixel(x, y); }
    int count(uint32_t color) const {
        int n = 0;
        for (uint32_t p : pixels) n += p == color;
        return n;
    }
};

}  // namespace

TEST(Renderer, BlitTakesTheSourceFromTheOffsetAndStaysInsideEverything) {
    CBitmap* bitmap = makeCodedBitmap(10, 8);
    const struct {
        CRect dest;
        CPoint offset;
        CRect clip;
        CRect drawn;
    } cases[] = {
        {CRect(5, 5, 15, 13), CPoint(0, 0), CRect(0, 0, 40, 30), CRect(5, 5, 15, 13)},
        {CRect(5, 5, 15, 13), CPoint(3, 2), CRect(0, 0, 40, 30), CRect(5, 5, 12, 11)},  // source ends
        {CRect(5, 5, 30, 30), CPoint(0, 0), CRect(0, 0, 40, 30), CRect(5, 5, 15, 13)},  // dest larger
        {CRect(-4, -3, 6, 5), CPoint(0, 0), CRect(0, 0, 40, 30), CRect(0, 0, 6, 5)},    // off the buffer
        {CRect(35, 25, 45, 33), CPoint(0, 0), CRect(0, 0, 40, 30), CRect(35, 25, 40, 30)},
        {CRect(5, 5, 15, 13), CPoint(0, 0), CRect(8, 6, 11, 9), CRect(8, 6, 11, 9)},      // clipped
        {CRect(5, 5, 15, 13), CPoint(-2, -1), CRect(0, 0, 40, 30), CRect(7, 6, 15, 13)},  // before it
        {CRect(5, 5, 15, 13), CPoint(20, 0), CRect(0, 0, 40, 30), CRect()},               // past it
    };
    for (const auto& c : cases) {
        Canvas canvas;
        canvas.context.setClipRect(c.clip);
        bitmap->draw(&canvas.context, c.dest, c.offset);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t want = c.drawn.pointInside(CPoint(x, y))
                                          ? bitmap->getPixel(x - c.dest.left + c.offset.x,
                                                             y - c.dest.top + c.offset.y)
                                          : 0x111111u;
                ASSERT_EQ(canvas.at(x, y), want) << "pixel " << x << ", " << y;
            }
    }
    bitmap->forget();
}

TEST(Renderer, LinesIncludeBothEndsInTheFrameColour) {
    Canvas canvas;
    canvas.context.setFrameColor(kYellowCColor);
    canvas.context.moveTo(CPoint(3, 4));
    canvas.context.lineTo(CPoint(3, 9));
    for (int y = 4; y <= 9; ++y) EXPECT_EQ(canvas.at(3, y), 0xFFFF00u) << y;
    EXPECT_EQ(canvas.count(0xFFFF00u), 6);
    EXPECT_EQ(canvas.context.getPenPosition(), CPoint(3, 9));

    canvas.context.setFrameColor(kRedCColor);
    canvas.context.moveTo(CPoint(0, 0));
    canvas.context.lineTo(CPoint(9, 3));  // shallow diagonal: one pixel per column
    EXPECT_EQ(canvas.count(0xFF0000u), 10);
    EXPECT_EQ(canvas.at(0, 0), 0xFF0000u);
    EXPECT_EQ(canvas.at(9, 3), 0xFF0000u);

    Canvas clipped;
    clipped.context.setClipRect(CRect(0, 0, 5, 5));
    clipped.context.setFrameColor(kWhiteCColor);
    clipped.context.moveTo(CPoint(-100, 2));
    clipped.context.lineTo(CPoint(100, 2));
    EXPECT_EQ(clipped.count(0xFFFFFFu), 5);
}

TEST(Renderer, FillAndOutline) {
    Canvas canvas;
    canvas.context.setFillColor(kBlueCColor);
    canvas.context.fillRect(CRect(2, 3, 6, 5));
    EXPECT_EQ(canvas.count(0x0000FFu), 8);
    canvas.context.setFrameColor(kGreenCColor);
    canvas.context.drawRect(CRect(10, 10, 14, 13));
    EXPECT_EQ(canvas.count(0x00FF00u), 10);  // the ring of a 4 x 3 rectangle
    canvas.context.fillRect(CRect(-10, -10, 100, 100));
    EXPECT_EQ(canvas.count(0x0000FFu), 40 * 30);
}

TEST(Renderer, TextIsAntiAliasedInTheFontColourAndAligned) {
    Canvas canvas(60, 14, 0);
    canvas.context.setFontColor(kYellowCColor);
    canvas.context.drawString("440", CRect(0, 0, 60, 14), kCenterText);
    int full = 0, partial = 0, minX = 60, maxX = -1, minY = 14, maxY = -1;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t p = canvas.at(x, y);
            if (p == 0) continue;
            const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_EQ(r, g) << "yellow shades only";
            EXPECT_EQ(b, 0u);
            (r == 255 ? full : partial)++;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_GT(full, 5);
    EXPECT_GT(partial, 5);
    const int width = canvas.context.getStringWidth("440");
    EXPECT_EQ(width, 15);                         // three digits of 5 pixels, as the face's metrics give
    EXPECT_NEAR((minX + maxX) / 2.0, 30.0, 1.5);  // centred
    EXPECT_NEAR((minY + maxY) / 2.0, 7.0, 1.5);
    EXPECT_LE(maxY - minY + 1, 8);  // digits of a 9-pixel face

    Canvas left(60, 14, 0), right(60, 14, 0);
    left.context.drawString("A", CRect(0, 0, 60, 14), kLeftText);
    right.context.drawString("A", CRect(0, 0, 60, 14), kRightText);
    int leftMost = 60, rightMost = -1;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 60; ++x) {
            if (left.at(x, y)) leftMost = std::min(leftMost, x);
            if (right.at(x, y)) rightMost = std::max(rightMost, x);
        }
    EXPECT_LE(leftMost, 1);
    EXPECT_GE(rightMost, 57);
}

TEST(Renderer, TextStaysInItsRectangle) {
    Canvas canvas(60, 20, 0);
    canvas.context.drawString("HARMONIC MINOR", CRect(10, 4, 30, 16), kLeftText);
    canvas.context.drawString("\x01\xff", CRect(40, 4, 60, 16), kLeftText);  // drawn as "?"
    canvas.context.drawString(nullptr, CRect(0, 0, 60, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (canvas.at(x, y) != 0) {
                EXPECT_TRUE(CRect(10, 4, 30, 16).pointInside(CPoint(x, y)) ||
                            CRect(40, 4, 60, 16).pointInside(CPoint(x, y)))
                    << x << ", " << y;
            }
}

TEST(FrameDrawing, RedrawsOnlyDirtyViewsOverTheBackground) {
    FrameFixture f;
    CBitmap* back = makeCodedBitmap(200, 120);
    f.frame.setBackground(back);
    auto* a = new COnOffButton(CRect(10, 10, 20, 20), nullptr, 1, nullptr);
    auto* display = new CParamDisplay(CRect(50, 50, 80, 62));
    f.frame.addView(a);
    f.frame.addView(display);
    EXPECT_TRUE(f.frame.updateDirty());
    EXPECT_FALSE(f.frame.updateDirty());  // nothing changed: nothing drawn
    EXPECT_FALSE(a->isDirty());
    EXPECT_TRUE(showsBitmap(f.frame, *back, CRect(0, 0, 200, 50), CPoint(0, 0)));

    // Scribble over the display, change the button: only the button's area is drawn again.
    std::vector<uint32_t> scratch(1, 0xABCDEF);
    CBitmap* blot = new CBitmap(1, 1, scratch.data());
    blot->draw(f.frame.getDrawContext(), CRect(60, 55, 61, 56));
    a->setValue(1);
    EXPECT_TRUE(a->isDirty());
    f.frame.updateDirty();
    EXPECT_EQ(f.frame.getPixel(60, 55), 0xABCDEFu);
    display->setValue(display->getValue());  // the same value: still clean
    EXPECT_FALSE(display->isDirty());
    display->setDirty(true);
    f.frame.updateDirty();
    EXPECT_NE(f.frame.getPixel(60, 55), 0xABCDEFu);
    blot->forget();
    back->forget();
}

TEST(FrameDrawing, PresentsOnlyPixelsThatChanged) {
    FrameFixture f;
    auto* display = new CParamDisplay(CRect(50, 50, 90, 62));
    display->setStringConvert([](float value, char* text) { std::strcpy(text, value > 5 ? "B" : "A"); });
    f.frame.addView(display);
    f.frame.idle();
    EXPECT_EQ(f.frame.getPresentCount(), 1);
    display->setValue(2);  // dirty, but draws the same "A": nothing to show
    f.frame.idle();
    EXPECT_FALSE(display->isDirty());
    EXPECT_EQ(f.frame.getPresentCount(), 1);
    display->setValue(7);  // "B": only the glyph's pixels, inside the display
    f.frame.idle();
    EXPECT_EQ(f.frame.getPresentCount(), 2);
    const CRect shown = f.frame.getLastPresented();
    EXPECT_EQ(shown.intersect(display->getViewSize()), shown);
    EXPECT_LT(shown.width(), 10);
    f.frame.repaint(f.frame.getViewSize());  // the system lost the window's contents
    EXPECT_EQ(f.frame.getPresentCount(), 3);
    EXPECT_EQ(f.frame.getLastPresented(), f.frame.getViewSize());
}
