// CView and CControl: rectangles, dirty state, default input handling, listener and gestures.
#include "platform/gui/view.h"

#include <cmath>

#include "platform/gui/bitmap.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

// ---- CView ------------------------------------------------------------------------------------

CView::CView(const CRect& size) : size(size) {}
CView::~CView() = default;

void CView::draw(CDrawContext* context) { (void)context; }
bool CView::onMouseDown(const CPoint&, int) { return false; }
void CView::onMouseMoved(const CPoint&, int) {}
void CView::onMouseUp(const CPoint&, int) {}
bool CView::onWheel(const CPoint&, float, int) { return false; }
int32_t CView::onKeyDown(const vst2::VstKeyCode&) { return -1; }
int32_t CView::onKeyUp(const vst2::VstKeyCode&) { return -1; }
void CView::looseFocus() {}

void CView::setViewSize(const CRect& newSize) {
    if (frame != nullptr) frame->invalidRect(size);
    size = newSize;
    setDirty(true);
}

// ---- CControl ---------------------------------------------------------------------------------

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* bitmap)
    : CView(size), listener(listener), tag(tag) {
    setBitmap(bitmap);
}

CControl::~CControl() {
    if (bitmap != nullptr) bitmap->forget();
}

void CControl::setBitmap(CBitmap* newBitmap) {
    if (newBitmap == bitmap) return;
    if (newBitmap != nullptr) newBitmap->remember();
    if (bitmap != nullptr) bitmap->forget();
    bitmap = newBitmap;
    setDirty(true);
}

bool CControl::isDirty() const {
    if (dirty) return true;
    if (std::isnan(value) && std::isnan(lastDrawnValue)) return false;
    return value != lastDrawnValue;
}

void CControl::setDirty(bool state) {
    dirty = state;
    if (!state) lastDrawnValue = value;
}

void CControl::update(CDrawContext* context) {
    if (!isDirty()) return;
    if (frame != nullptr && context == frame->getDrawContext()) {
        frame->drawArea(size);
    } else if (context != nullptr) {
        const CRect saved = context->getClipRect();
        context->setClipRect(size.intersect(saved));
        draw(context);
        context->setClipRect(saved);
    }
    setDirty(false);
}

void CControl::beginEdit() {
    if (frame != nullptr) frame->beginEdit(tag);
}

void CControl::endEdit() {
    if (frame != nullptr) frame->endEdit(tag);
}

void CControl::notifyListener() {
    if (listener != nullptr) listener->valueChanged(frame ? frame->getDrawContext() : nullptr, this);
}

float CControl::bound(float v) const {
    const float lo = minValue < maxValue ? minValue : maxValue;
    const float hi = minValue < maxValue ? maxValue : minValue;
    if (!(v >= lo)) return lo;  // NaN too
    if (v > hi) return hi;
    return v;
}
