// The toolkit's controls:
//   KnobDragHandler  the reusable input logic of a knob (drag, reset, wheel, edit gestures)
//   CAnimKnob        a knob drawn as one image of a vertical strip
//   CKickButton      a momentary button
//   COnOffButton     a two-state button toggled by each click
//   CParamDisplay    a value shown as text through a conversion function
//   CTextEdit        a one-line text field
//   COptionMenu      a menu of entries with a pop-up list drawn inside the frame
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/view.h"

// ---- Knob input -------------------------------------------------------------------------------

// Turns pointer drags, Control+clicks and wheel steps into values of a control with a knob's
// behaviour, bracketing each change by the host's edit gestures (drag start -> beginEdit,
// drag end -> endEdit). The knob mode (circular, relative circular, linear) is the host's, read
// from the frame's editor when a drag starts.
class KnobDragHandler {
public:
    // Angles in radians, clockwise from straight up: the value's minimum sits at -kSweep / 2,
    // its maximum at +kSweep / 2.
    static constexpr float kSweep = 4.71238898f;  // 270 degrees
    // Linear mode: pixels of pointer travel for the whole range (a tenth as fast with Shift).
    static constexpr float kLinearRange = 200.0f;
    // Wheel: fraction of the range per notch (a tenth with Shift).
    static constexpr float kWheelStep = 0.02f;

    explicit KnobDragHandler(CControl& control) : control(control) {}

    // centre: the knob's centre in frame pixels.
    bool mouseDown(const CPoint& where, int buttons, const CPoint& centre);
    void mouseMoved(const CPoint& where, int buttons);
    void mouseUp(const CPoint& where, int buttons);
    bool wheel(float distance, int buttons);
    bool isDragging() const { return dragging; }

private:
    float angleAt(const CPoint& where) const;
    void applyValue(float v);

    CControl& control;
    bool dragging = false;
    int32_t mode = kLinearMode;
    CPoint centre;
    CPoint last;
    float startValue = 0.0f;
    float lastAngle = 0.0f;
};

class CAnimKnob : public CControl {
public:
    // subPixmaps images of heightOfOneImage rows, stacked vertically in bitmap; offset: the
    // knob's centre relative to the control's top-left corner (the pivot of circular drags).
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int subPixmaps,
              int heightOfOneImage, CBitmap* bitmap, const CPoint& offset);

    void draw(CDrawContext* context) override;
    bool onMouseDown(const CPoint& where, int buttons) override;
    void onMouseMoved(const CPoint& where, int buttons) override;
    void onMouseUp(const CPoint& where, int buttons) override;
    bool onWheel(const CPoint& where, float distance, int buttons) override;

    int getNumSubPixmaps() const { return subPixmaps; }
    int getHeightOfOneImage() const { return heightOfOneImage; }
    CPoint getOffset() const { return offset; }

protected:
    int subPixmaps;
    int heightOfOneImage;
    CPoint offset;
    KnobDragHandler drag;
};

// ---- Buttons ----------------------------------------------------------------------------------

class CKickButton : public CControl {
public:
    // Draws the image at `offset` for 0 and the one heightOfOneImage rows lower for 1.
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, int heightOfOneImage,
                CBitmap* bitmap, const CPoint& offset);

    void draw(CDrawContext* context) override;
    bool onMouseDown(const CPoint& where, int buttons) override;
    void onMouseMoved(const CPoint& where, int buttons) override;
    void onMouseUp(const CPoint& where, int buttons) override;

protected:
    int heightOfOneImage;
    CPoint offset;
    bool pressed = false;
};

class COnOffButton : public CControl {
public:
    // The bitmap holds two images stacked vertically: off above on.
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* bitmap);

    void draw(CDrawContext* context) override;
    bool onMouseDown(const CPoint& where, int buttons) override;
};

// ---- Text views -------------------------------------------------------------------------------

// Style bits of the text views (0: background bitmap, or the back colour when there is none;
// no frame; no shadow).
enum CTextStyle : int32_t {
    kTextTransparent = 1 << 0,  // no background at all
    kTextFramed = 1 << 1,       // a 1-pixel outline in the frame colour
    kTextShadow = 1 << 2,       // the text once more, 1 pixel right and down, in the shadow colour
};

class CParamDisplay : public CControl {
public:
    // converter(value, text): text has kMaxTextSize bytes.
    using StringConvert = void (*)(float value, char* text);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;

    void setStringConvert(StringConvert converter) {
        stringConvert = converter;
        setDirty();
    }
    void setFont(CFont newFont) {
        font = newFont;
        setDirty();
    }
    CFont getFont() const { return font; }
    void setFontColor(const CColor& color) {
        fontColor = color;
        setDirty();
    }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color) {
        backColor = color;
        setDirty();
    }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& color) {
        frameColor = color;
        setDirty();
    }
    CColor getFrameColor() const { return frameColor; }
    void setShadowColor(const CColor& color) {
        shadowColor = color;
        setDirty();
    }
    void setHoriAlign(CHoriTxtAlign align) {
        horiAlign = align;
        setDirty();
    }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    void setStyle(int32_t newStyle) {
        style = newStyle;
        setDirty();
    }
    int32_t getStyle() const { return style; }

protected:
    // Background (bitmap or back colour, as the style says), the text, the frame.
    void drawText(CDrawContext* context, const char* text);
    void drawBackground(CDrawContext* context);

    StringConvert stringConvert = nullptr;
    int32_t style;
    CFont font = kNormalFontVerySmall;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
};

class CTextEdit : public CParamDisplay {
public:
    // converter(input, output): output has kMaxTextSize bytes.
    using TextEditConvert = void (*)(const char* input, char* output);

    // text may be null (empty); longer texts are cut to kMaxTextLength characters.
    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);

    void setText(const char* text);
    // Copies the text (as typed) into text, which needs kMaxTextSize bytes.
    void getText(char* text) const;
    const char* getText() const { return this->text; }
    void setTextEditConvert(TextEditConvert converter) {
        editConvert = converter;
        setDirty();
    }

    bool isEditing() const { return editing; }
    // Whether the whole text being typed is selected.
    bool isTextSelected() const { return selected; }
    // The text being typed while editing.
    const char* getEditText() const { return editText; }

    void draw(CDrawContext* context) override;
    // A click starts editing (the field takes the focus) with the whole text selected, so that
    // what is typed replaces it; a click while editing drops the selection, caret at the end.
    bool onMouseDown(const CPoint& where, int buttons) override;
    // While editing: printable characters insert at the caret (replacing the selection); Back
    // and Delete erase (the selection, if any); Left, Right, Home and End move the caret and
    // drop the selection (Left to its start, Right to its end); Return or Enter commit; Escape
    // cancels.
    int32_t onKeyDown(const vst2::VstKeyCode& key) override;
    // Losing the focus (a click elsewhere) commits.
    void looseFocus() override;

    // Ends editing: commit keeps the typed text (and tells the listener when it changed),
    // otherwise the text stays as it was.
    void endEditing(bool commit);

protected:
    TextEditConvert editConvert = nullptr;
    char text[kMaxTextSize] = {};
    char editText[kMaxTextSize] = {};
    int caret = 0;
    bool editing = false;
    bool selected = false;  // the whole of editText is selected

private:
    // Erases the selected text, if any.
    void eraseSelection();
};

// ---- Option menu ------------------------------------------------------------------------------

class COptionMenu : public CParamDisplay {
public:
    // Entries beyond this many are refused.
    static constexpr int kMaxEntries = 256;

    // background: the closed menu's look; backgroundWhilePressed: while its list is open (either
    // may be null, the other then serves).
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                CBitmap* background = nullptr, CBitmap* backgroundWhilePressed = nullptr,
                int32_t style = 0);
    ~COptionMenu() override;

    // index -1 appends; otherwise the entry is inserted before index (index = count appends).
    // Texts are cut to kMaxTextLength characters. False when the menu is full or index is out
    // of range.
    bool addEntry(const char* text, int32_t index = -1);
    // False when index is out of range.
    bool setEntry(int32_t index, const char* text);
    bool removeEntry(int32_t index);
    void removeAllEntries();
    int32_t getNbEntries() const { return int32_t(entries.size()); }
    // The entry's text, or null when index is out of range.
    const char* getEntry(int32_t index) const;

    // The current entry (the value, truncated); -1 when there are no entries.
    int32_t getCurrent() const;
    // Selects an entry (sets the value); false and no change when index is out of range.
    bool setCurrent(int32_t index);

    void draw(CDrawContext* context) override;
    // A click opens the pop-up list (inside the frame).
    bool onMouseDown(const CPoint& where, int buttons) override;
    bool isPopupOpen() const { return popupOpen; }

    // By the pop-up list: the list opened or closed; a choice (selects it and notifies).
    void popupOpened();
    void popupClosed();
    void choose(int32_t index);

protected:
    CBitmap* pressedBitmap = nullptr;
    std::vector<std::string> entries;  // each at most kMaxTextLength characters
    bool popupOpen = false;
};
