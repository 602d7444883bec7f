// CDeviationMeter drawing: the bar, then a five-column pointer, narrow at the top.
#include "src/vstgui_aux.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/draw_context.h"

CDeviationMeter::CDeviationMeter(const CRect& size, CBitmap* bar)
    : CControl(size, nullptr, 0, nullptr), barBitmap(bar) {}

void CDeviationMeter::draw(CDrawContext* context) {
    if (barBitmap != nullptr) barBitmap->draw(context, size, CPoint(0, 0));
    const float v = getValue();
    if (!(v >= -50.0f && v <= 50.0f)) return;  // no pitch (NaN included)
    const int width = size.right - size.left;
    const int x = int((v + 50.0f) / 100.0f * float(width - 8) + float(size.left) + 4.0f + 0.5f);
    context->setFrameColor(kYellowCColor);
    context->setLineStyle(kLineSolid);
    context->setLineWidth(1);
    struct Column {
        int dx;
        int fromTop;
    };
    const Column columns[] = {{0, 1}, {1, 2}, {-1, 2}, {2, 4}, {-2, 4}};
    for (const Column& c : columns) {
        context->moveTo(CPoint(x + c.dx, size.top + c.fromTop));
        context->lineTo(CPoint(x + c.dx, size.bottom - 1));
    }
}
