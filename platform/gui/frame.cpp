// CFrame: views, dirty redraw into the pixel buffer, input routing, pop-up list, edit gestures.
#include "platform/gui/frame.h"

#include <algorithm>

#include "platform/gui/backend.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/editor.h"
#include "platform/gui/popup_list.h"
#include "platform/gui/view.h"

namespace {

int clampSide(int v) { return v < 0 ? 0 : (v > 16384 ? 16384 : v); }

}  // namespace

// ---- construction and views -------------------------------------------------------------------

CFrame::CFrame(const CRect& rect, void* parentWindow, AEffGUIEditor* editor)
    : size(0, 0, clampSide(rect.width()), clampSide(rect.height())),
      parentWindow(parentWindow),
      editor(editor),
      pixels(size_t(size.width()) * size_t(size.height()), 0),
      shown(pixels.size(), 0),
      context(pixels.data(), size.width(), size.height()) {
    invalid = size;
    backend = createWindowBackend(*this, parentWindow, size.width(), size.height());
}

CFrame::~CFrame() {
    backend.reset();  // the window goes first: no system event reaches a half-deleted frame
    popup.reset();
    focusView = nullptr;  // closing the window drops an unfinished text entry
    mouseView = nullptr;
    for (CView* view : views) delete view;
    views.clear();
    if (background != nullptr) background->forget();
}

const char* CFrame::getBackendName() const { return backend ? backend->name() : "headless"; }

bool CFrame::setBackground(CBitmap* bitmap) {
    if (bitmap != nullptr) bitmap->remember();
    if (background != nullptr) background->forget();
    background = bitmap;
    invalidRect(size);
    return true;
}

bool CFrame::addView(CView* view) {
    if (view == nullptr || containsView(view)) return false;
    try {
        views.push_back(view);
    } catch (...) {  // out of memory: the frame owns the view all the same
        delete view;
        throw;
    }
    view->setFrame(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    if (popup && popup->getMenu() == view) closePopup();
    if (focusView == view) focusView = nullptr;
    if (mouseView == view) mouseView = nullptr;
    invalidRect(view->getViewSize());
    views.erase(it);
    delete view;
    return true;
}

CView* CFrame::getView(int index) const {
    return index >= 0 && index < getNbViews() ? views[size_t(index)] : nullptr;
}

bool CFrame::containsView(const CView* view) const {
    return std::find(views.begin(), views.end(), view) != views.end();
}

// ---- drawing ----------------------------------------------------------------------------------

void CFrame::invalidRect(const CRect& rect) { invalid = invalid.unite(rect.intersect(size)); }

void CFrame::redraw() { invalidRect(size); }

void CFrame::drawArea(const CRect& rect) {
    const CRect area = rect.intersect(size);
    if (area.isEmpty()) return;
    context.setClipRect(area);
    if (background != nullptr && background->isLoaded()) {
        // Parts of the frame that the background does not cover are black.
        if (background->getWidth() < size.width() || background->getHeight() < size.height()) {
            context.setFillColor(kBlackCColor);
            context.fillRect(area);
        }
        background->draw(&context, area, CPoint(area.left, area.top));
    } else {
        context.setFillColor(kBlackCColor);
        context.fillRect(area);
    }
    for (CView* view : views) {
        const CRect part = view->getViewSize().intersect(area);
        if (part.isEmpty()) continue;
        context.setClipRect(part);
        view->draw(&context);
    }
    if (popup && popup->getRect().overlaps(area)) {
        context.setClipRect(area);
        popup->draw(&context);
    }
    context.resetClipRect();
    damage = damage.unite(area);
}

bool CFrame::updateDirty() {
    bool drew = false;
    if (!invalid.isEmpty()) {
        const CRect area = invalid;
        invalid = CRect();
        drawArea(area);
        drew = true;
        for (CView* view : views)
            if (area.intersect(view->getViewSize()) == view->getViewSize()) view->setDirty(false);
    }
    for (CView* view : views) {
        if (!view->isDirty()) continue;
        drawArea(view->getViewSize());
        view->setDirty(false);
        drew = true;
    }
    return drew;
}

void CFrame::present() {
    if (damage.isEmpty()) return;
    const CRect area = damage;
    damage = CRect();
    // The bounding box of the pixels that differ from what is shown.
    CRect changed;
    const size_t w = size_t(size.width());
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* now = pixels.data() + size_t(y) * w;
        uint32_t* was = shown.data() + size_t(y) * w;
        int first = -1, last = -1;
        for (int x = area.left; x < area.right; ++x) {
            if (now[x] == was[x]) continue;
            if (first < 0) first = x;
            last = x;
            was[x] = now[x];
        }
        if (first >= 0) changed = changed.unite(CRect(first, y, last + 1, y + 1));
    }
    if (changed.isEmpty()) return;
    lastPresented = changed;
    ++presentCount;
    if (backend) backend->present(pixels.data(), size.width(), size.height(), changed);
}

void CFrame::repaint(const CRect& rect) {
    updateDirty();
    present();
    const CRect area = rect.intersect(size);
    if (area.isEmpty()) return;
    lastPresented = area;
    ++presentCount;
    if (backend) backend->present(pixels.data(), size.width(), size.height(), area);
}

void CFrame::idle() {
    if (backend) backend->pumpEvents(*this);
    // A menu that stopped taking the mouse while its list was open loses the list.
    if (popup && !popup->getMenu()->getMouseEnabled()) closePopup();
    updateDirty();
    present();
}

void CFrame::finishInput() {
    updateDirty();
    present();
}

// ---- input ------------------------------------------------------------------------------------

CView* CFrame::viewAt(const CPoint& where) const {
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->getMouseEnabled() && (*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CFrame::mouseDown(const CPoint& where, int buttons) {
    if (popup) {
        popup->mouseDown(where, buttons);
        finishInput();
        return;
    }
    if (mouseView != nullptr) return;  // a second button during a drag
    CView* view = viewAt(where);
    if (focusView != nullptr && focusView != view) setFocusView(nullptr);  // commits a text entry
    if (view != nullptr && view->onMouseDown(where, buttons) && containsView(view))
        mouseView = view;
    finishInput();
}

void CFrame::mouseMoved(const CPoint& where, int buttons) {
    if (popup) {
        popup->mouseMoved(where, buttons);
    } else if (mouseView != nullptr) {
        mouseView->onMouseMoved(where, buttons);
    } else {
        return;
    }
    finishInput();
}

void CFrame::mouseUp(const CPoint& where, int buttons) {
    if (popup) {
        popup->mouseUp(where, buttons);
    } else if (mouseView != nullptr) {
        CView* view = mouseView;
        mouseView = nullptr;
        view->onMouseUp(where, buttons);
    } else {
        return;
    }
    finishInput();
}

void CFrame::wheel(const CPoint& where, float distance, int buttons) {
    if (popup) {
        popup->wheel(distance);
    } else if (mouseView == nullptr) {
        CView* view = viewAt(where);
        if (view == nullptr || !view->onWheel(where, distance, buttons)) {
            if (editor != nullptr) editor->onWheel(distance);
        }
    }
    finishInput();
}

int32_t CFrame::keyDown(const vst2::VstKeyCode& key) {
    int32_t result = -1;
    if (popup) {
        result = popup->keyDown(key);
    } else if (focusView != nullptr) {
        result = focusView->onKeyDown(key);
    }
    if (result == -1 && editor != nullptr) {
        vst2::VstKeyCode copy = key;
        result = editor->onKeyDown(copy);
    }
    finishInput();
    return result;
}

int32_t CFrame::keyUp(const vst2::VstKeyCode& key) {
    int32_t result = -1;
    if (popup) return 1;
    if (focusView != nullptr) result = focusView->onKeyUp(key);
    if (result == -1 && editor != nullptr) {
        vst2::VstKeyCode copy = key;
        result = editor->onKeyUp(copy);
    }
    return result;
}

void CFrame::setFocusView(CView* view) {
    if (view != nullptr && !containsView(view)) return;
    CView* old = focusView;
    focusView = view;
    if (old != nullptr && old != view) old->looseFocus();
}

// ---- pop-up list ------------------------------------------------------------------------------

void CFrame::openPopup(COptionMenu* menu) {
    if (menu == nullptr || !containsView(menu) || menu->getNbEntries() == 0) return;
    closePopup();
    if (focusView != nullptr) setFocusView(nullptr);
    popup = std::make_unique<CPopupList>(*this, *menu);
    menu->popupOpened();
    invalidRect(popup->getRect());
}

void CFrame::closePopup() {
    if (!popup) return;
    const CRect uncovered = popup->getRect();
    COptionMenu* menu = popup->getMenu();
    popup.reset();
    invalidRect(uncovered);
    menu->popupClosed();
}

// ---- edit gestures and key state --------------------------------------------------------------

void CFrame::beginEdit(int32_t tag) {
    if (editor != nullptr) editor->beginEdit(tag);
}

void CFrame::endEdit(int32_t tag) {
    if (editor != nullptr) editor->endEdit(tag);
}

int32_t CFrame::getKnobMode() const { return editor != nullptr ? editor->getKnobMode() : kLinearMode; }

bool CFrame::isModifierKeyDown(ModifierKey key) const {
    if (backend && !backend->isHeadless()) return backend->isModifierKeyDown(key);
    return key == ModifierKey::kShift ? simulatedShift : simulatedControl;
}

void CFrame::setModifierKeyState(ModifierKey key, bool down) {
    (key == ModifierKey::kShift ? simulatedShift : simulatedControl) = down;
}
