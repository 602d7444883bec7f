// CFrame: the editor's child window. It owns its views (deleting them with itself), draws into
// its own pixel buffer (background bitmap, then the views over every dirty area), hands the
// changed area to its window backend, and routes input from the backend (or from a test) to the
// views: mouse to the topmost enabled view under the pointer (or the view following a drag),
// keys to the focused view and then to the editor. Pop-up lists of option menus are drawn by the
// frame itself, over the views.
//
// Sections: construction and views; drawing; input entry points; edit gestures; key state.
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/draw_context.h"
#include "platform/gui/geometry.h"
#include "platform/vst2/vst2_abi.h"

class AEffGUIEditor;
class CBitmap;
class COptionMenu;
class CPopupList;
class CView;
class WindowBackend;

// Modifier keys whose state the platform answers independent of the keyboard focus.
enum class ModifierKey { kShift,
                         kControl };

class CFrame {
public:
    // size: the window's rectangle (its left/top are the origin of frame pixels, normally 0, 0).
    // parentWindow: the host's window (HWND on Windows, an X11 window id on Linux); on Linux a
    // null parent or no X display gives a headless frame. editor: may be null (tests).
    CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor);
    ~CFrame();
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // ---- views
    // Takes a reference to the bitmap (null: a black background).
    bool setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background; }
    // The frame owns the view from here on; views are drawn in the order added (later on top).
    bool addView(CView* view);
    // Removes and deletes the view.
    bool removeView(CView* view);
    int getNbViews() const { return int(views.size()); }
    CView* getView(int index) const;
    bool containsView(const CView* view) const;
    AEffGUIEditor* getEditor() const { return editor; }
    void* getParentWindow() const { return parentWindow; }
    const CRect& getViewSize() const { return size; }
    int getWidth() const { return size.width(); }
    int getHeight() const { return size.height(); }
    // "x11", "win32" or "headless".
    const char* getBackendName() const;

    // ---- drawing
    CDrawContext* getDrawContext() { return &context; }
    const uint32_t* getPixels() const { return pixels.data(); }
    uint32_t getPixel(int x, int y) const { return context.getPixel(x, y); }
    // Marks an area for redrawing (background and every view over it).
    void invalidRect(const CRect& rect);
    // Everything again.
    void redraw();
    // Draws every dirty view and every invalidated area into the buffer now; true when
    // something was drawn. Does not present.
    bool updateDirty();
    // Draws one area (background, the views over it, an open pop-up) into the buffer.
    void drawArea(const CRect& area);
    // Draws what is dirty, presents the changed area, and pumps the backend's queued input.
    // Called by the editor's idle.
    void idle();
    // Hands the pixels that changed since they were last shown to the backend: the drawn area
    // shrunk to the pixels that differ, nothing at all when none does.
    void present();
    // Shows `area` again whatever changed (the system lost the window's contents).
    void repaint(const CRect& area);
    // The area of the last hand-over to the backend and how many there were (for tests).
    CRect getLastPresented() const { return lastPresented; }
    int getPresentCount() const { return presentCount; }

    // ---- input entry points (backends and tests); points in frame pixels
    void mouseDown(const CPoint& where, int buttons);
    void mouseMoved(const CPoint& where, int buttons);
    void mouseUp(const CPoint& where, int buttons);
    void wheel(const CPoint& where, float distance, int buttons);
    // To the focused view first; when it does not use the key, to the editor's onKeyDown.
    int32_t keyDown(const vst2::VstKeyCode& key);
    int32_t keyUp(const vst2::VstKeyCode& key);
    // The view that receives keys (a text field being edited), or null.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }

    // ---- pop-up list of an option menu
    void openPopup(COptionMenu* menu);
    void closePopup();
    CPopupList* getPopup() const { return popup.get(); }

    // ---- edit gestures: reach the effect through the editor (nothing without one)
    void beginEdit(int32_t tag);
    void endEdit(int32_t tag);
    // The host's knob mode (the editor's), linear without an editor.
    int32_t getKnobMode() const;

    // ---- asynchronous key state: the system's answer (x11, win32) or, headless, the state
    // set by setModifierKeyState (for tests).
    bool isModifierKeyDown(ModifierKey key) const;
    void setModifierKeyState(ModifierKey key, bool down);

private:
    CView* viewAt(const CPoint& where) const;
    void finishInput();

    CRect size;
    void* parentWindow;
    AEffGUIEditor* editor;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> shown;  // the pixels as last handed to the backend
    CDrawContext context;
    CBitmap* background = nullptr;
    std::vector<CView*> views;
    CView* mouseView = nullptr;  // the view following a drag
    CView* focusView = nullptr;
    std::unique_ptr<CPopupList> popup;
    CRect invalid;  // areas to draw
    CRect damage;   // drawn, not yet presented
    CRect lastPresented;
    int presentCount = 0;
    bool simulatedShift = false;
    bool simulatedControl = false;
    std::unique_ptr<WindowBackend> backend;
};

// Whether a modifier key is held, answered by the frame's backend.
inline bool isModifierKeyDown(const CFrame* frame, ModifierKey key) {
    return frame != nullptr && frame->isModifierKeyDown(key);
}
