// The editor's bitmap-drawn controls: CStripKnob (a knob shown as one image of a vertical strip,
// nearest image to the value) and CKeyLed (a keyboard key of which only the LED is drawn, at an
// offset inside the key's clickable rectangle). GUI thread only.
#pragma once

#include <cstdint>

#include "platform/gui/controls.h"

class CStripKnob : public CAnimKnob {
public:
    using CAnimKnob::CAnimKnob;

    void draw(CDrawContext* context) override;
};

class CKeyLed : public COnOffButton {
public:
    using COnOffButton::COnOffButton;

    // The bitmap holds the off LED above the on LED, each half its height; the LED is drawn at
    // (left + ledOffsetX, top + ledOffsetY), the rest of the key shows the panel.
    void draw(CDrawContext* context) override;

    int32_t ledOffsetX = 0;
    int32_t ledOffsetY = 0;
};
