// CDeviationMeter: the input-pitch meter. A bar image with a small yellow pointer whose centre
// column follows the deviation in cents (-50 at the bar's left end + 4, +50 at its right end - 4);
// values outside -50..50 (the plug-in sends -100 for no pitch) show the bar alone. It takes no
// mouse input. GUI thread only.
#pragma once

#include "platform/gui/view.h"

class CDeviationMeter : public CControl {
public:
    // bar: not reference-counted here; its owner keeps it for as long as the meter exists.
    CDeviationMeter(const CRect& size, CBitmap* bar);

    void draw(CDrawContext* context) override;

    CBitmap* barBitmap;
};
