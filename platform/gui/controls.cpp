// The knob's input handler, CAnimKnob, CKickButton and COnOffButton.
#include "platform/gui/controls.h"

#include <cmath>

#include "platform/gui/bitmap.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Image index of a strip for a value: nearest image, halves rounding up, kept in the strip.
int imageIndex(float value, int images) {
    if (images <= 1) return 0;
    const float f = value * float(images - 1) + 0.5f;
    if (!(f >= 0.0f)) return 0;  // below the range, and NaN
    if (f >= float(images)) return images - 1;
    return int(f);
}

}  // namespace

// ---- KnobDragHandler --------------------------------------------------------------------------

float KnobDragHandler::angleAt(const CPoint& where) const {
    return std::atan2(float(where.x - centre.x), float(centre.y - where.y));
}

void KnobDragHandler::applyValue(float v) {
    v = control.bound(v);
    if (v == control.getValue()) return;
    control.setValue(v);
    control.notifyListener();
}

bool KnobDragHandler::mouseDown(const CPoint& where, int buttons, const CPoint& knobCentre) {
    if (!(buttons & kLButton) || dragging) return false;
    if (buttons & kControl) {  // reset to the default value
        control.beginEdit();
        applyValue(control.getDefaultValue());
        control.endEdit();
        return false;
    }
    CFrame* frame = control.getFrame();
    mode = frame != nullptr ? frame->getKnobMode() : int32_t(kLinearMode);
    centre = knobCentre;
    last = where;
    startValue = control.getValue();
    dragging = true;
    control.beginEdit();
    if (mode == kCircularMode) {
        mouseMoved(where, buttons);
    } else if (mode == kRelativeCircularMode) {
        lastAngle = angleAt(where);
    }
    return true;
}

void KnobDragHandler::mouseMoved(const CPoint& where, int buttons) {
    if (!dragging) return;
    const float range = control.getMax() - control.getMin();
    if (mode == kCircularMode || mode == kRelativeCircularMode) {
        const int dx = where.x - centre.x, dy = where.y - centre.y;
        if (dx * dx + dy * dy < 4) return;  // too close to the centre to tell an angle
        const float angle = angleAt(where);
        if (mode == kRelativeCircularMode) {
            float delta = angle - lastAngle;
            if (delta > kPi) delta -= 2 * kPi;
            if (delta < -kPi) delta += 2 * kPi;
            lastAngle = angle;
            applyValue(control.getValue() + delta / kSweep * range);
            return;
        }
        float fraction;
        if (angle < -kSweep / 2 || angle > kSweep / 2) {
            // In the gap below the knob: stay at the end nearer to the current value.
            const float current = range != 0 ? (control.getValue() - control.getMin()) / range : 0;
            fraction = current < 0.5f ? 0.0f : 1.0f;
        } else {
            fraction = (angle + kSweep / 2) / kSweep;
        }
        applyValue(control.getMin() + fraction * range);
        return;
    }
    const int travel = (where.x - last.x) - (where.y - last.y);
    last = where;
    if (travel == 0) return;
    const float pixels = (buttons & kShift) ? kLinearRange * 10 : kLinearRange;
    applyValue(control.getValue() + float(travel) / pixels * range);
}

void KnobDragHandler::mouseUp(const CPoint& where, int buttons) {
    (void)where;
    (void)buttons;
    if (!dragging) return;
    dragging = false;
    control.endEdit();
}

bool KnobDragHandler::wheel(float distance, int buttons) {
    if (dragging || !(distance == distance) || distance == 0) return false;
    const float step = ((buttons & kShift) ? kWheelStep / 10 : kWheelStep) *
                       (control.getMax() - control.getMin());
    control.beginEdit();
    applyValue(control.getValue() + distance * step);
    control.endEdit();
    return true;
}

// ---- CAnimKnob --------------------------------------------------------------------------------

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int subPixmaps,
                     int heightOfOneImage, CBitmap* bitmap, const CPoint& offset)
    : CControl(size, listener, tag, bitmap),
      subPixmaps(subPixmaps > 0 ? subPixmaps : 1),
      heightOfOneImage(heightOfOneImage > 0 ? heightOfOneImage : 0),
      offset(offset),
      drag(*this) {}

void CAnimKnob::draw(CDrawContext* context) {
    if (bitmap == nullptr) return;
    const int image = imageIndex((value - minValue) / (maxValue != minValue ? maxValue - minValue : 1.0f),
                                 subPixmaps);
    bitmap->draw(context, size, CPoint(0, image * heightOfOneImage));
}

bool CAnimKnob::onMouseDown(const CPoint& where, int buttons) {
    return drag.mouseDown(where, buttons, CPoint(size.left + offset.x, size.top + offset.y));
}

void CAnimKnob::onMouseMoved(const CPoint& where, int buttons) { drag.mouseMoved(where, buttons); }
void CAnimKnob::onMouseUp(const CPoint& where, int buttons) { drag.mouseUp(where, buttons); }

bool CAnimKnob::onWheel(const CPoint& where, float distance, int buttons) {
    (void)where;
    return drag.wheel(distance, buttons);
}

// ---- CKickButton ------------------------------------------------------------------------------

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag,
                         int heightOfOneImage, CBitmap* bitmap, const CPoint& offset)
    : CControl(size, listener, tag, bitmap), heightOfOneImage(heightOfOneImage), offset(offset) {}

void CKickButton::draw(CDrawContext* context) {
    if (bitmap == nullptr) return;
    const int row = offset.y + (value >= 0.5f ? heightOfOneImage : 0);
    bitmap->draw(context, size, CPoint(offset.x, row));
}

bool CKickButton::onMouseDown(const CPoint& where, int buttons) {
    if (!(buttons & kLButton) || pressed) return false;
    (void)where;
    pressed = true;
    beginEdit();
    setValue(1.0f);
    notifyListener();
    return true;
}

void CKickButton::onMouseMoved(const CPoint& where, int buttons) {
    (void)buttons;
    if (!pressed) return;
    const float v = size.pointInside(where) ? 1.0f : 0.0f;
    if (v == value) return;
    setValue(v);
    notifyListener();
}

void CKickButton::onMouseUp(const CPoint& where, int buttons) {
    (void)where;
    (void)buttons;
    if (!pressed) return;
    pressed = false;
    setValue(0.0f);
    notifyListener();
    endEdit();
}

// ---- COnOffButton -----------------------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag,
                           CBitmap* bitmap)
    : CControl(size, listener, tag, bitmap) {}

void COnOffButton::draw(CDrawContext* context) {
    if (bitmap == nullptr) return;
    const int half = bitmap->getHeight() / 2;
    CRect dest = size;
    if (dest.height() > half) dest.bottom = dest.top + half;
    bitmap->draw(context, dest, CPoint(0, value == 0.0f ? 0 : half));
}

bool COnOffButton::onMouseDown(const CPoint& where, int buttons) {
    (void)where;
    if (!(buttons & kLButton)) return false;
    beginEdit();
    setValue(value == 0.0f ? 1.0f : 0.0f);
    notifyListener();
    endEdit();
    return false;
}
