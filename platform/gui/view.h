// The view hierarchy's base classes: CView (a rectangle in a frame that can draw itself and take
// input), CControlListener (told about user input on a control) and CControl (a view with a
// value, a range, a default, a tag, a listener and an optional bitmap).
//
// Redraw rule: a view is redrawn when it is dirty; a control is dirty while its value differs
// from the value it last drew, or after setDirty(true). The frame redraws dirty views at idle
// (background first, then every view over that area in order).
//
// Threads: every operation here runs on the GUI thread.
#pragma once

#include <cstdint>

#include "platform/gui/geometry.h"
#include "platform/vst2/vst2_abi.h"

class CBitmap;
class CControl;
class CDrawContext;
class CFrame;

class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext* context);

    // Mouse input, in frame pixels. onMouseDown returns true to follow the pointer until the
    // button is released (the frame then sends moves and the release to this view only).
    virtual bool onMouseDown(const CPoint& where, int buttons);
    virtual void onMouseMoved(const CPoint& where, int buttons);
    virtual void onMouseUp(const CPoint& where, int buttons);
    // distance: wheel notches, positive away from the user. True when used.
    virtual bool onWheel(const CPoint& where, float distance, int buttons);
    // Keys while this view has the focus: -1 when not used.
    virtual int32_t onKeyDown(const vst2::VstKeyCode& key);
    virtual int32_t onKeyUp(const vst2::VstKeyCode& key);
    // The frame took the focus away (a click elsewhere, the view's removal, the frame closing).
    virtual void looseFocus();

    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }

    const CRect& getViewSize() const { return size; }
    void setViewSize(const CRect& newSize);
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    CFrame* getFrame() const { return frame; }
    void setFrame(CFrame* owner) { frame = owner; }  // by the frame when the view is added

protected:
    CRect size;
    CFrame* frame = nullptr;
    bool dirty = true;
    bool mouseEnabled = true;
};

class CControlListener {
public:
    virtual ~CControlListener() = default;
    // After user input changed the control (GUI thread); context is the frame's.
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView {
public:
    // bitmap: may be null; the control keeps a reference while it holds it.
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* bitmap = nullptr);
    ~CControl() override;

    // Values are stored as given (not clamped); user input keeps them within min..max.
    virtual void setValue(float value) { this->value = value; }
    float getValue() const { return value; }
    void setMin(float v) { minValue = v; }
    float getMin() const { return minValue; }
    void setMax(float v) { maxValue = v; }
    float getMax() const { return maxValue; }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    int32_t getTag() const { return tag; }
    void setTag(int32_t newTag) { tag = newTag; }
    CControlListener* getListener() const { return listener; }
    void setListener(CControlListener* newListener) { listener = newListener; }
    CBitmap* getBitmap() const { return bitmap; }
    void setBitmap(CBitmap* newBitmap);

    // Dirty while the value differs from the one last drawn, or after setDirty(true);
    // setDirty(false) takes the current value as drawn (the frame does so after drawing).
    bool isDirty() const override;
    void setDirty(bool state = true) override;

    // Draws the control now if it is dirty (over the frame's background when it is in one).
    virtual void update(CDrawContext* context);

    // Edit gestures of the host: reach the effect through the frame with this control's tag.
    void beginEdit();
    void endEdit();

    // Tells the listener about user input (with the frame's context).
    void notifyListener();
    // v clamped to min..max (a reversed range is taken as its sorted pair; NaN gives min).
    float bound(float v) const;

protected:

    CControlListener* listener;
    int32_t tag;
    CBitmap* bitmap = nullptr;
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.5f;
    float lastDrawnValue = 0.0f;
};
