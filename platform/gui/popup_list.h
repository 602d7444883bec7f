// CPopupList: the open list of an option menu, drawn by the frame over its views and kept inside
// the frame: below the menu when it fits, else above, else on the side with more room; shifted
// left to fit; scrolled when the entries do not fit. While it is open it takes every mouse and
// key event of the frame; a menu that stops taking the mouse (disabled) chooses nothing more
// and loses its list at the frame's next idle. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/gui/geometry.h"
#include "platform/vst2/vst2_abi.h"

class CDrawContext;
class CFrame;
class COptionMenu;

class CPopupList {
public:
    static constexpr int kRowHeight = 12;
    static constexpr int kPadding = 4;  // text inset and the border

    CPopupList(CFrame& frame, COptionMenu& menu);

    const CRect& getRect() const { return rect; }
    COptionMenu* getMenu() const { return &menu; }
    int32_t getHighlighted() const { return highlighted; }
    int32_t getFirstVisible() const { return firstVisible; }
    int32_t getVisibleRows() const { return visibleRows; }
    // The rectangle of entry `index` while it is visible (empty otherwise).
    CRect entryRect(int32_t index) const;

    void draw(CDrawContext* context);

    // Input while open. A press outside closes the list without a choice; releasing the button
    // over an entry chooses it (unless it is the release of the click that opened the list).
    void mouseDown(const CPoint& where, int buttons);
    void mouseMoved(const CPoint& where, int buttons);
    void mouseUp(const CPoint& where, int buttons);
    void wheel(float distance);
    // Up, Down, Home, End move the highlight; Return or Enter choose it; Escape closes.
    int32_t keyDown(const vst2::VstKeyCode& key);

private:
    int32_t entryAt(const CPoint& where) const;
    void highlight(int32_t index);
    void scrollTo(int32_t first);
    void invalidate();

    CFrame& frame;
    COptionMenu& menu;
    CRect rect;
    int32_t highlighted = -1;
    int32_t firstVisible = 0;
    int32_t visibleRows = 0;
    bool pressedInside = false;  // a press began inside the list
    bool movedSinceOpen = false;
};
