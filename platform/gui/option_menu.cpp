// COptionMenu and its pop-up list.
#include <cmath>
#include <cstring>

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"
#include "platform/gui/popup_list.h"

namespace {

std::string bounded(const char* text) {
    if (text == nullptr) return std::string();
    size_t n = 0;
    while (n < size_t(kMaxTextLength) && text[n] != 0) ++n;
    return std::string(text, n);
}

}  // namespace

// ---- COptionMenu ------------------------------------------------------------------------------

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                         CBitmap* background, CBitmap* backgroundWhilePressed, int32_t style)
    : CParamDisplay(size, background, style) {
    this->listener = listener;
    this->tag = tag;
    if (backgroundWhilePressed != nullptr) {
        backgroundWhilePressed->remember();
        pressedBitmap = backgroundWhilePressed;
    }
    maxValue = 0.0f;
}

COptionMenu::~COptionMenu() {
    if (pressedBitmap != nullptr) pressedBitmap->forget();
}

bool COptionMenu::addEntry(const char* text, int32_t index) {
    if (getNbEntries() >= kMaxEntries) return false;
    if (index == -1) index = getNbEntries();
    if (index < 0 || index > getNbEntries()) return false;
    entries.insert(entries.begin() + index, bounded(text));
    maxValue = float(getNbEntries() - 1);
    setDirty(true);
    return true;
}

bool COptionMenu::setEntry(int32_t index, const char* text) {
    if (index < 0 || index >= getNbEntries()) return false;
    std::string t = bounded(text);
    if (entries[size_t(index)] != t) {
        entries[size_t(index)] = std::move(t);
        setDirty(true);
    }
    return true;
}

bool COptionMenu::removeEntry(int32_t index) {
    if (index < 0 || index >= getNbEntries()) return false;
    if (popupOpen && frame != nullptr) frame->closePopup();
    entries.erase(entries.begin() + index);
    const int32_t n = getNbEntries();
    maxValue = float(n > 0 ? n - 1 : 0);
    if (n > 0 && getCurrent() >= n) value = float(n - 1);  // keep the current entry valid
    setDirty(true);
    return true;
}

void COptionMenu::removeAllEntries() {
    if (popupOpen && frame != nullptr) frame->closePopup();
    entries.clear();
    maxValue = 0.0f;
    value = 0.0f;
    setDirty(true);
}

const char* COptionMenu::getEntry(int32_t index) const {
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries[size_t(index)].c_str();
}

int32_t COptionMenu::getCurrent() const {
    const int32_t n = getNbEntries();
    if (n == 0) return -1;
    if (!(value >= 0.0f)) return 0;
    if (value >= float(n - 1)) return n - 1;
    return int32_t(value);
}

bool COptionMenu::setCurrent(int32_t index) {
    if (index < 0 || index >= getNbEntries()) return false;
    setValue(float(index));
    return true;
}

void COptionMenu::draw(CDrawContext* context) {
    CBitmap* const saved = bitmap;
    if (popupOpen && pressedBitmap != nullptr) bitmap = pressedBitmap;
    const char* text = getEntry(getCurrent());
    drawText(context, text != nullptr ? text : "");
    bitmap = saved;
}

bool COptionMenu::onMouseDown(const CPoint& where, int buttons) {
    (void)where;
    if (!(buttons & kLButton) || getNbEntries() == 0 || frame == nullptr) return false;
    frame->openPopup(this);
    return false;
}

void COptionMenu::popupOpened() {
    popupOpen = true;
    setDirty(true);
}

void COptionMenu::popupClosed() {
    popupOpen = false;
    setDirty(true);
}

void COptionMenu::choose(int32_t index) {
    if (!getMouseEnabled() || !setCurrent(index)) return;
    beginEdit();
    notifyListener();
    endEdit();
}

// ---- CPopupList -------------------------------------------------------------------------------

CPopupList::CPopupList(CFrame& frame, COptionMenu& menu) : frame(frame), menu(menu) {
    const CRect panel(0, 0, frame.getWidth(), frame.getHeight());
    const CRect anchor = menu.getViewSize();
    const int32_t n = menu.getNbEntries();
    CDrawContext& context = *frame.getDrawContext();

    int width = anchor.width();
    for (int32_t i = 0; i < n; ++i) {
        const int w = context.getStringWidth(menu.getEntry(i)) + 2 * kPadding + 2;
        if (w > width) width = w;
    }
    if (width > panel.width()) width = panel.width();

    const int wanted = n * kRowHeight + 2;
    const int below = panel.bottom - anchor.bottom;
    const int above = anchor.top - panel.top;
    int top, height;
    if (wanted <= below) {
        top = anchor.bottom, height = wanted;
    } else if (wanted <= above) {
        top = anchor.top - wanted, height = wanted;
    } else if (wanted <= panel.height()) {
        // Fits in the panel but on neither side: as close to the menu as the panel allows.
        height = wanted;
        top = panel.bottom - wanted;
    } else {
        height = panel.height();
        top = panel.top;
    }
    visibleRows = (height - 2) / kRowHeight;
    if (visibleRows < 1) visibleRows = 1;
    if (visibleRows > n) visibleRows = n;
    height = visibleRows * kRowHeight + 2;
    if (top + height > panel.bottom) top = panel.bottom - height;
    if (top < panel.top) top = panel.top;

    int left = anchor.left;
    if (left + width > panel.right) left = panel.right - width;
    if (left < panel.left) left = panel.left;
    rect = CRect(left, top, left + width, top + height);

    highlighted = menu.getCurrent();
    scrollTo(highlighted - visibleRows / 2);
}

CRect CPopupList::entryRect(int32_t index) const {
    if (index < firstVisible || index >= firstVisible + visibleRows) return CRect();
    const int y = rect.top + 1 + (index - firstVisible) * kRowHeight;
    return CRect(rect.left + 1, y, rect.right - 1, y + kRowHeight);
}

int32_t CPopupList::entryAt(const CPoint& where) const {
    const CRect inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    if (!inner.pointInside(where)) return -1;
    const int32_t index = firstVisible + (where.y - inner.top) / kRowHeight;
    return index < menu.getNbEntries() ? index : -1;
}

void CPopupList::invalidate() { frame.invalidRect(rect); }

void CPopupList::scrollTo(int32_t first) {
    const int32_t last = menu.getNbEntries() - visibleRows;
    if (first > last) first = last;
    if (first < 0) first = 0;
    if (first != firstVisible) {
        firstVisible = first;
        invalidate();
    }
}

void CPopupList::highlight(int32_t index) {
    if (index == highlighted) return;
    highlighted = index;
    if (index >= 0) {
        if (index < firstVisible) scrollTo(index);
        else if (index >= firstVisible + visibleRows) scrollTo(index - visibleRows + 1);
    }
    invalidate();
}

void CPopupList::draw(CDrawContext* context) {
    const CColor textColor = menu.getFontColor();
    const CColor back = menu.getBackColor();
    context->setFillColor(back);
    context->fillRect(rect);
    context->setFrameColor(textColor);
    context->drawRect(rect);
    context->setFont(menu.getFont());
    for (int32_t i = firstVisible; i < firstVisible + visibleRows; ++i) {
        const CRect r = entryRect(i);
        if (i == highlighted) {
            context->setFillColor(textColor);
            context->fillRect(r);
            context->setFontColor(back);
        } else {
            context->setFontColor(textColor);
        }
        CRect textArea = r;
        textArea.left += kPadding;
        context->drawString(menu.getEntry(i), textArea, kLeftText);
    }
    // More entries above or below: a small triangle at the right edge.
    context->setFrameColor(textColor);
    const int x = rect.right - 5;
    if (firstVisible > 0) {
        for (int k = 0; k < 3; ++k) {
            context->moveTo(CPoint(x - k, rect.top + 2 + k));
            context->lineTo(CPoint(x + k, rect.top + 2 + k));
        }
    }
    if (firstVisible + visibleRows < menu.getNbEntries()) {
        for (int k = 0; k < 3; ++k) {
            context->moveTo(CPoint(x - k, rect.bottom - 3 - k));
            context->lineTo(CPoint(x + k, rect.bottom - 3 - k));
        }
    }
}

void CPopupList::mouseDown(const CPoint& where, int buttons) {
    (void)buttons;
    if (!rect.pointInside(where)) {
        frame.closePopup();
        return;
    }
    pressedInside = true;
    highlight(entryAt(where));
}

void CPopupList::mouseMoved(const CPoint& where, int buttons) {
    (void)buttons;
    if (!rect.pointInside(where)) return;
    movedSinceOpen = true;
    const int32_t index = entryAt(where);
    // At the first or last visible row, scroll on towards the hidden entries.
    if (index >= 0 && index == firstVisible && firstVisible > 0) scrollTo(firstVisible - 1);
    else if (index >= 0 && index == firstVisible + visibleRows - 1) scrollTo(firstVisible + 1);
    highlight(entryAt(where));
}

void CPopupList::mouseUp(const CPoint& where, int buttons) {
    (void)buttons;
    if (!pressedInside && !movedSinceOpen) return;  // the release of the opening click
    const int32_t index = entryAt(where);
    if (index < 0) return;
    COptionMenu& chosenMenu = menu;
    frame.closePopup();  // deletes this list
    chosenMenu.choose(index);
}

void CPopupList::wheel(float distance) {
    if (distance > 0) scrollTo(firstVisible - 1);
    else if (distance < 0) scrollTo(firstVisible + 1);
}

int32_t CPopupList::keyDown(const vst2::VstKeyCode& key) {
    const int32_t n = menu.getNbEntries();
    switch (key.virt) {
        case vst2::kVKeyUp: highlight(highlighted > 0 ? highlighted - 1 : 0); return 1;
        case vst2::kVKeyDown: highlight(highlighted < n - 1 ? highlighted + 1 : n - 1); return 1;
        case vst2::kVKeyHome: highlight(0); return 1;
        case vst2::kVKeyEnd: highlight(n - 1); return 1;
        case vst2::kVKeyReturn:
        case vst2::kVKeyEnter: {
            const int32_t index = highlighted;
            COptionMenu& chosenMenu = menu;
            frame.closePopup();  // deletes this list
            if (index >= 0) chosenMenu.choose(index);
            return 1;
        }
        case vst2::kVKeyEscape: frame.closePopup(); return 1;
        default: return 1;  // the open list keeps every key
    }
}
