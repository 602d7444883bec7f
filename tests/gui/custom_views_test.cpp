// The editor's own views drawn headless: which strip image a knob shows, where a key's LED
// lands and which half it shows, and the meter's pointer columns and rows.
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "src/vstgui_aux.h"
#include "src/vstgui_bmp.h"

using namespace guitest;

namespace {

constexpr uint32_t kBackground = 0x102030;

struct PanelFixture : ::testing::Test {
    PanelFixture() : frame(CRect(0, 0, 439, 293), nullptr, nullptr) {
        CBitmap* back = makeSolidBitmap(439, 293, kBackground);
        frame.setBackground(back);
        back->forget();
    }
    void draw() { frame.updateDirty(); }
    CFrame frame;
};

}  // namespace

TEST_F(PanelFixture, StripKnobShowsNearestImageKeptInStrip) {
    CBitmap* strip = makeCodedBitmap(44, 37 * 34);
    const CRect rect(265, 210, 309, 244);
    auto* knob = new CStripKnob(rect, nullptr, 0, 37, 34, strip, CPoint(21, 21));
    frame.addView(knob);
    const struct {
        float value;
        int image;
    } cases[] = {
        {0.0f, 0},
        {0.48f, 17},
        {0.5f, 18},
        {1.0f, 36},
        {-0.2f, 0},
        {-7.0f, 0},
        {1.3f, 36},
        {1e30f, 36},
        {-1e30f, 0},
        {0.013f, 0},
        {0.014f, 1},
    };
    for (const auto& c : cases) {
        knob->setValue(c.value);
        draw();
        EXPECT_TRUE(showsBitmap(frame, *strip, rect, CPoint(0, c.image * 34)))
            << "value " << c.value << " should show image " << c.image;
    }
    strip->forget();
}

TEST_F(PanelFixture, KeyLedDrawsHalfAtOffsetAndLeavesTheRestOfTheKey) {
    CBitmap* led = makeCodedBitmap(14, 28);
    struct Key {
        CRect rect;
        int dx, dy;
        CRect ledOnPanel;
    };
    const Key keys[] = {
        {CRect(87, 244, 121, 270), 14, 6, CRect(101, 250, 115, 264)},  // white key C
        {CRect(33, 235, 78, 251), 30, 0, CRect(63, 235, 77, 249)},     // black key C#
    };
    for (const Key& k : keys) {
        auto* key = new CKeyLed(k.rect, nullptr, 37, led);
        key->ledOffsetX = k.dx;
        key->ledOffsetY = k.dy;
        frame.addView(key);
        for (float value : {0.0f, 1.0f, 0.0f}) {
            key->setValue(value);
            draw();
            EXPECT_TRUE(showsBitmap(frame, *led, k.ledOnPanel, CPoint(0, value == 0 ? 0 : 14)))
                << "value " << value;
            // Outside the LED the key shows the panel.
            EXPECT_EQ(frame.getPixel(k.rect.left, k.rect.top + (k.dy ? 0 : 15)), kBackground);
            EXPECT_EQ(frame.getPixel(k.ledOnPanel.right, k.ledOnPanel.top), kBackground);
            EXPECT_EQ(frame.getPixel(k.ledOnPanel.left, k.ledOnPanel.bottom), kBackground);
        }
    }
    led->forget();
}

TEST_F(PanelFixture, KeyLedComparesWithTheMinimum) {
    CBitmap* led = makeCodedBitmap(14, 28);
    auto* key = new CKeyLed(CRect(87, 244, 121, 270), nullptr, 37, led);
    key->ledOffsetX = 14;
    key->ledOffsetY = 6;
    frame.addView(key);
    key->setValue(0.25f);  // anything but the minimum is on
    draw();
    EXPECT_TRUE(showsBitmap(frame, *led, CRect(101, 250, 115, 264), CPoint(0, 14)));
    led->forget();
}

TEST_F(PanelFixture, DeviationMeterPointer) {
    CBitmap* bar = makeCodedBitmap(184, 8);
    const CRect rect(207, 62, 391, 70);
    auto* meter = new CDeviationMeter(rect, bar);
    frame.addView(meter);
    const uint32_t yellow = kYellowCColor.pixel();

    const struct {
        float cents;
        int centre;
    } pointers[] = {{-50, 211}, {0, 299}, {50, 387}};
    for (const auto& p : pointers) {
        meter->setValue(p.cents);
        draw();
        // Rows from which each column is yellow down to row 69; above it, the bar.
        const struct {
            int dx;
            int firstRow;
        } columns[] = {
            {0, 63}, {1, 64}, {-1, 64}, {2, 66}, {-2, 66}};
        for (const auto& c : columns) {
            const int x = p.centre + c.dx;
            for (int y = rect.top; y < rect.bottom; ++y) {
                const uint32_t got = frame.getPixel(x, y);
                if (y >= c.firstRow) {
                    EXPECT_EQ(got, yellow) << p.cents << " cents, column " << x << ", row " << y;
                } else {
                    EXPECT_EQ(got, bar->getPixel(x - rect.left, y - rect.top))
                        << p.cents << " cents, column " << x << ", row " << y;
                }
            }
        }
        // The columns beside the pointer show the bar.
        for (int x : {p.centre - 3, p.centre + 3})
            EXPECT_TRUE(showsBitmap(frame, *bar, CRect(x, rect.top, x + 1, rect.bottom),
                                    CPoint(x - rect.left, 0)));
    }
    for (float none : {-50.5f, 50.5f, -100.0f}) {
        meter->setValue(none);
        draw();
        EXPECT_TRUE(showsBitmap(frame, *bar, rect, CPoint(0, 0))) << none << " cents";
    }
    bar->forget();
}

TEST_F(PanelFixture, DeviationMeterHoldsNoReferenceAndIgnoresTheMouse) {
    CBitmap* bar = makeCodedBitmap(184, 8);
    auto* meter = new CDeviationMeter(CRect(207, 62, 391, 70), bar);
    frame.addView(meter);
    EXPECT_EQ(bar->getNbReference(), 1);
    meter->setValue(10);
    click(frame, CPoint(250, 66));
    EXPECT_EQ(meter->getValue(), 10);
    EXPECT_EQ(meter->getTag(), 0);
    EXPECT_EQ(meter->getListener(), nullptr);
    frame.removeView(meter);
    EXPECT_EQ(bar->getNbReference(), 1);
    bar->forget();
}
