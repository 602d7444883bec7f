// Golden images: a composed test panel (background, controls, text, an open pop-up list) and the
// decoded artwork bitmaps, compared pixel by pixel with PNG files in tests/gui/golden/.
//
// On a mismatch the actual image is written to the build's tests/gui/actual/ folder. To accept a
// deliberate change, run with CANTORIX_BLESS_GOLDEN=1: the goldens in the source tree are
// rewritten, and their diff is the review.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gui_test_support.h"
#include "platform/gui/png_writer.h"
#include "tests/common/golden_image.h"
#include "src/vstgui_aux.h"
#include "src/vstgui_bmp.h"

using namespace guitest;

namespace {

::testing::AssertionResult matchesGolden(const std::string& name, const uint32_t* pixels, int width,
                                         int height) {
    return matchesGoldenImage(CANTORIX_GOLDEN_DIR, CANTORIX_ACTUAL_DIR, name, pixels, width, height);
}

// ---- the test panel's own artwork, drawn with the renderer ------------------------------------

CBitmap* panelBackground(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int shade = 40 + (x * 50) / w + (y * 30) / h;
            p[size_t(y) * w + x] = (uint32_t(shade) << 16) | (uint32_t(shade + 8) << 8) | uint32_t(shade + 20);
        }
    CDrawContext c(p.data(), w, h);
    c.setFrameColor(CColor(20, 20, 24));
    c.drawRect(CRect(4, 4, w - 4, h - 4));
    c.setFontColor(CColor(220, 220, 230));
    c.drawString("RATIO", CRect(8, 8, 60, 20), kCenterText);
    c.drawString("SCALE #1", CRect(80, 8, 180, 20), kLeftText);
    c.drawString("INPUT PITCH", CRect(80, 66, 190, 76), kCenterText);
    return new CBitmap(w, h, p.data());
}

// A strip of `images` knob images, each a dark disc with a pointer line at the value's angle.
CBitmap* knobStrip(int size, int images) {
    std::vector<uint32_t> p(size_t(size) * size * images, 0x202020);
    CDrawContext c(p.data(), size, size * images);
    const float r = size / 2.0f - 2;
    for (int i = 0; i < images; ++i) {
        const int cy = i * size + size / 2, cx = size / 2;
        c.setFillColor(CColor(60, 60, 70));
        c.fillRect(CRect(4, i * size + 4, size - 4, (i + 1) * size - 4));
        const float angle = (float(i) / float(images - 1) - 0.5f) * 4.712389f;
        c.setFrameColor(CColor(255, 200, 0));
        c.moveTo(CPoint(cx, cy));
        c.lineTo(CPoint(cx + int(std::lround(std::sin(angle) * r)), cy - int(std::lround(std::cos(angle) * r))));
    }
    return new CBitmap(size, size * images, p.data());
}

CBitmap* twoImages(int w, int h, uint32_t off, uint32_t on) {
    std::vector<uint32_t> p(size_t(w) * h * 2);
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y % h == 0 || x == w - 1 || y % h == h - 1;
            p[size_t(y) * w + x] = edge ? 0x000000 : (y < h ? off : on);
        }
    return new CBitmap(w, h * 2, p.data());
}

CBitmap* gradientBar(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int s = 200 - std::abs(2 * x - w) * 200 / w;
            p[size_t(y) * w + x] = uint32_t(s) * 0x010101u;
        }
    return new CBitmap(w, h, p.data());
}

}  // namespace

TEST(Golden, ComposedTestPanel) {
    CFrame frame(CRect(0, 0, 200, 120), nullptr, nullptr);
    CBitmap* back = panelBackground(200, 120);
    CBitmap* strip = knobStrip(34, 21);
    CBitmap* led = twoImages(12, 12, 0x404040, 0x20E040);
    CBitmap* display = makeSolidBitmap(90, 12, 0x101010);
    CBitmap* bar = gradientBar(100, 8);
    frame.setBackground(back);

    auto* knob = new CStripKnob(CRect(16, 22, 50, 56), nullptr, 0, 21, 34, strip, CPoint(17, 17));
    knob->setValue(0.7f);
    frame.addView(knob);
    auto* button = new COnOffButton(CRect(60, 30, 72, 42), nullptr, 35, led);
    button->setValue(1);
    frame.addView(button);
    auto* menu = new COptionMenu(CRect(80, 22, 170, 34), nullptr, 5, display, display, 0);
    for (const char* e : {"CHROMATIC", "MAJOR", "MINOR", "HARMONIC MINOR"}) menu->addEntry(e);
    menu->setCurrent(3);
    menu->setFont(kNormalFontVerySmall);
    menu->setFontColor(kYellowCColor);
    frame.addView(menu);
    auto* field = new CTextEdit(CRect(16, 60, 50, 72), nullptr, 49, "440", nullptr, 0);
    field->setFontColor(kYellowCColor);
    frame.addView(field);
    auto* note = new CParamDisplay(CRect(80, 40, 101, 52), display, 0);
    note->setStringConvert([](float, char* text) { std::strcpy(text, "A#"); });
    note->setFontColor(kYellowCColor);
    frame.addView(note);
    auto* meter = new CDeviationMeter(CRect(85, 78, 185, 86), bar);
    meter->setValue(12.5f);
    frame.addView(meter);
    frame.updateDirty();
    EXPECT_TRUE(matchesGolden("test_panel", frame.getPixels(), 200, 120));

    // With the menu's list open over the panel, its entry under the pointer highlighted.
    click(frame, CPoint(100, 28));
    ASSERT_NE(frame.getPopup(), nullptr);
    frame.keyDown(key(vst2::kVKeyUp));
    frame.updateDirty();
    EXPECT_TRUE(matchesGolden("test_panel_menu_open", frame.getPixels(), 200, 120));

    frame.keyDown(key(vst2::kVKeyEscape));
    frame.updateDirty();
    EXPECT_TRUE(matchesGolden("test_panel", frame.getPixels(), 200, 120));

    for (CBitmap* b : {back, strip, led, display}) b->forget();
    frame.removeView(meter);  // the meter does not hold its bar
    bar->forget();
}

// The editor's bitmaps by resource number: the sizes the panel is laid out for, and the
// decoded pixels against goldens (a change of the artwork is reviewed by its golden diff).
TEST(Golden, ArtworkBitmaps) {
    const struct { int number, width, height; } artwork[] = {
        {128, 439, 293},
        {129, 22, 62},
        {130, 44, 1258},
        {131, 14, 28},
        {132, 14, 28},
        {135, 44, 1258},
        {136, 81, 12},
        {137, 81, 12},
        {138, 114, 12},
        {139, 114, 12},
        {140, 39, 12},
        {141, 39, 12},
        {142, 21, 12},
        {143, 184, 8},
    };
    for (const auto& a : artwork) {
        const std::string file = std::string(CANTORIX_ARTWORK_DIR) + "/bitmap" + std::to_string(a.number) + ".bmp";
        struct stat st;
        if (stat(file.c_str(), &st) != 0) {
            ADD_FAILURE() << "missing artwork " << file;
            continue;
        }
        CBitmap* bitmap = new CBitmap(a.number);
        EXPECT_EQ(bitmap->getWidth(), a.width) << a.number;
        EXPECT_EQ(bitmap->getHeight(), a.height) << a.number;
        if (bitmap->isLoaded()) {
            EXPECT_TRUE(matchesGolden("artwork_" + std::to_string(a.number), bitmap->getPixels(),
                                      bitmap->getWidth(), bitmap->getHeight()));
        }
        bitmap->forget();
    }
    CBitmap* missing = new CBitmap(127);
    EXPECT_FALSE(missing->isLoaded());
    missing->forget();
}
