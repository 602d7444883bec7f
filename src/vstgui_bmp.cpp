// CStripKnob and CKeyLed drawing.
#include "src/vstgui_bmp.h"

#include "platform/gui/bitmap.h"

void CStripKnob::draw(CDrawContext* context) {
    const int images = getNumSubPixmaps();
    // Nearest image, halves rounding up; the comparison in float keeps any value (also far out
    // of range, or NaN) away from an overflowing conversion.
    const float f = getValue() * float(images - 1) + 0.5f;
    int image;
    if (!(f >= 1.0f)) image = 0;
    else if (f >= float(images)) image = images - 1;
    else image = int(f);
    if (bitmap != nullptr) bitmap->draw(context, size, CPoint(0, image * getHeightOfOneImage()));
}

void CKeyLed::draw(CDrawContext* context) {
    if (bitmap == nullptr) return;
    const int half = bitmap->getHeight() / 2;
    const int sourceRow = getValue() == getMin() ? 0 : half;
    const CRect led(size.left + ledOffsetX, size.top + ledOffsetY,
                    size.left + ledOffsetX + bitmap->getWidth(), size.top + ledOffsetY + half);
    bitmap->draw(context, led, CPoint(0, sourceRow));
}
