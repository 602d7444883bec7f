// CParamDisplay and CTextEdit: text drawn over a background, and one-line text entry.
#include <cstdio>
#include <cstring>

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

namespace {

// Copies at most kMaxTextLength characters and terminates.
void copyBounded(char* dst, const char* src) {
    size_t n = 0;
    if (src != nullptr)
        while (n < size_t(kMaxTextLength) && src[n] != 0) ++n;
    if (n > 0) std::memcpy(dst, src, n);
    dst[n] = 0;
}

// Horizontal inset of left- and right-aligned text.
constexpr int kTextInset = 2;

CRect textRect(const CRect& size, CHoriTxtAlign align) {
    CRect r = size;
    if (align == kLeftText) r.left += kTextInset;
    if (align == kRightText) r.right -= kTextInset;
    return r;
}

}  // namespace

// ---- CParamDisplay ----------------------------------------------------------------------------

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), style(style) {}

void CParamDisplay::drawBackground(CDrawContext* context) {
    if (style & kTextTransparent) return;
    if (bitmap != nullptr) {
        bitmap->draw(context, size, CPoint(0, 0));
    } else {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
    drawBackground(context);
    const CRect r = textRect(size, horiAlign);
    context->setFont(font);
    if (style & kTextShadow) {
        context->setFontColor(shadowColor);
        context->drawString(text, r.offset(1, 1), horiAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(text, r, horiAlign);
    if (style & kTextFramed) {
        context->setFrameColor(frameColor);
        context->drawRect(size);
    }
}

void CParamDisplay::draw(CDrawContext* context) {
    char text[kMaxTextSize + 1] = {};
    if (stringConvert != nullptr) {
        stringConvert(value, text);
    } else {
        std::snprintf(text, sizeof text, "%2.2f", double(value));
    }
    text[kMaxTextLength] = 0;
    drawText(context, text);
}

// ---- CTextEdit --------------------------------------------------------------------------------

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
                     CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style) {
    this->listener = listener;
    this->tag = tag;
    copyBounded(this->text, text);
}

void CTextEdit::setText(const char* newText) {
    char copy[kMaxTextSize];
    copyBounded(copy, newText);
    if (std::strcmp(copy, text) == 0) return;
    std::memcpy(text, copy, sizeof text);
    setDirty(true);
}

void CTextEdit::getText(char* out) const {
    if (out != nullptr) copyBounded(out, text);
}

void CTextEdit::draw(CDrawContext* context) {
    if (!editing) {
        char shown[kMaxTextSize + 1] = {};
        if (editConvert != nullptr) {
            editConvert(text, shown);
            shown[kMaxTextLength] = 0;
        } else {
            copyBounded(shown, text);
        }
        drawText(context, shown);
        return;
    }
    const CRect r = textRect(size, horiAlign);
    context->setFont(font);
    const int textWidth = context->getStringWidth(editText);
    int x = r.left;
    if (horiAlign == kCenterText) x = r.left + (r.width() - textWidth) / 2;
    else if (horiAlign == kRightText) x = r.right - textWidth;
    if (selected) {
        // The selected text in reverse: the back colour on a bar of the font colour.
        drawBackground(context);
        CRect bar(x - 1, size.top + 1, x + textWidth + 1, size.bottom - 1);
        if (bar.left < size.left) bar.left = size.left;
        if (bar.right > size.right) bar.right = size.right;
        context->setFillColor(fontColor);
        context->fillRect(bar);
        context->setFontColor(backColor);
        context->drawString(editText, r, horiAlign);
        if (style & kTextFramed) {
            context->setFrameColor(frameColor);
            context->drawRect(size);
        }
        return;
    }
    drawText(context, editText);
    // The caret: a 1-pixel bar before the character at the caret position.
    char head[kMaxTextSize];
    std::memcpy(head, editText, size_t(caret));
    head[caret] = 0;
    x += context->getStringWidth(head);
    if (x >= size.right) x = size.right - 1;
    if (x < size.left) x = size.left;
    context->setFrameColor(fontColor);
    context->moveTo(CPoint(x, size.top + 1));
    context->lineTo(CPoint(x, size.bottom - 2));
}

bool CTextEdit::onMouseDown(const CPoint& where, int buttons) {
    (void)where;
    if (!(buttons & kLButton)) return false;
    if (!editing) {
        std::memcpy(editText, text, sizeof editText);
        caret = int(std::strlen(editText));
        selected = caret > 0;
        editing = true;
        setDirty(true);
        if (frame != nullptr) frame->setFocusView(this);
    } else if (selected) {
        selected = false;
        caret = int(std::strlen(editText));
        setDirty(true);
    }
    return false;
}

void CTextEdit::eraseSelection() {
    if (!selected) return;
    selected = false;
    editText[0] = 0;
    caret = 0;
    setDirty(true);
}

int32_t CTextEdit::onKeyDown(const vst2::VstKeyCode& key) {
    if (!editing) return -1;
    int length = int(std::strlen(editText));
    int character = key.character;
    switch (key.virt) {
        case vst2::kVKeyReturn:
        case vst2::kVKeyEnter: endEditing(true); return 1;
        case vst2::kVKeyEscape: endEditing(false); return 1;
        case vst2::kVKeyBack:
            if (selected) {
                eraseSelection();
            } else if (caret > 0) {
                std::memmove(editText + caret - 1, editText + caret, size_t(length - caret + 1));
                --caret;
            }
            setDirty(true);
            return 1;
        case vst2::kVKeyDelete:
            if (selected)
                eraseSelection();
            else if (caret < length)
                std::memmove(editText + caret, editText + caret + 1, size_t(length - caret));
            setDirty(true);
            return 1;
        case vst2::kVKeyLeft:
            if (selected) caret = 0;
            else if (caret > 0) --caret;
            selected = false;
            setDirty(true);
            return 1;
        case vst2::kVKeyRight:
            if (selected) caret = length;
            else if (caret < length) ++caret;
            selected = false;
            setDirty(true);
            return 1;
        case vst2::kVKeyHome:
            caret = 0;
            selected = false;
            setDirty(true);
            return 1;
        case vst2::kVKeyEnd:
            caret = length;
            selected = false;
            setDirty(true);
            return 1;
        case vst2::kVKeySpace: character = ' '; break;
        case vst2::kVKeyDecimal: character = '.'; break;
        case 0: break;
        default:
            if (key.virt >= vst2::kVKeyNumpad0 && key.virt <= vst2::kVKeyNumpad0 + 9) {
                character = '0' + (key.virt - vst2::kVKeyNumpad0);
                break;
            }
            return -1;
    }
    if (character < 32 || character > 126) return -1;
    if (selected) {
        eraseSelection();
        length = 0;
    }
    if (length < kMaxTextLength) {
        std::memmove(editText + caret + 1, editText + caret, size_t(length - caret + 1));
        editText[caret++] = char(character);
        setDirty(true);
    }
    return 1;
}

void CTextEdit::looseFocus() {
    if (editing) endEditing(true);
}

void CTextEdit::endEditing(bool commit) {
    if (!editing) return;
    editing = false;
    selected = false;
    setDirty(true);
    if (frame != nullptr && frame->getFocusView() == this) frame->setFocusView(nullptr);
    if (commit && std::strcmp(editText, text) != 0) {
        std::memcpy(text, editText, sizeof text);
        notifyListener();
    }
}
