// The software renderer: clipping, opaque blits, lines, rectangles and text from the embedded
// font atlas (8-bit coverage, blended in the font colour over what is there).
#include "platform/gui/draw_context.h"

#include <cstdlib>

namespace {

struct Glyph {
    int advance;
    int xOffset;
    int yOffset;
    int width;
    int height;
    int start;
};

#include "platform/gui/font_atlas.inc"

const Glyph* glyphFor(char c) {
    int code = static_cast<unsigned char>(c);
    if (code < kFirstChar || code > kLastChar) code = '?';
    return &kGlyphs[code - kFirstChar];
}

uint32_t blend(uint32_t dst, uint32_t src, unsigned alpha) {
    if (alpha >= 255) return src;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = int((dst >> shift) & 0xFF);
        int s = int((src >> shift) & 0xFF);
        int v = d + ((s - d) * int(alpha) + (s >= d ? 127 : -127)) / 255;
        out |= uint32_t(v) << shift;
    }
    return out;
}

}  // namespace

CDrawContext::CDrawContext(uint32_t* pixels, int width, int height)
    : pixels(pixels), width(width > 0 ? width : 0), height(height > 0 ? height : 0) {
    resetClipRect();
}

uint32_t CDrawContext::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pixels == nullptr) return 0;
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

void CDrawContext::setClipRect(const CRect& newClip) {
    clip = newClip.intersect(CRect(0, 0, width, height));
}

void CDrawContext::resetClipRect() { clip = CRect(0, 0, width, height); }

void CDrawContext::plot(int x, int y, uint32_t color) {
    if (clip.pointInside(CPoint(x, y))) pixels[size_t(y) * size_t(width) + size_t(x)] = color;
}

void CDrawContext::lineTo(const CPoint& to) {
    const uint32_t color = frameColor.pixel();
    // Bresenham from pen to `to`, both ends included; a wider pen draws a square per point.
    int x0 = pen.x, y0 = pen.y;
    const int x1 = to.x, y1 = to.y;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    const int lo = -(lineWidth - 1) / 2, hi = lineWidth / 2;
    int err = dx + dy;
    for (;;) {
        if (lineWidth == 1) {
            plot(x0, y0, color);
        } else {
            for (int yy = y0 + lo; yy <= y0 + hi; ++yy)
                for (int xx = x0 + lo; xx <= x0 + hi; ++xx) plot(xx, yy, color);
        }
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    pen = to;
}

void CDrawContext::drawRect(const CRect& rect) {
    if (rect.isEmpty()) return;
    const CPoint saved = pen;
    moveTo(CPoint(rect.left, rect.top));
    lineTo(CPoint(rect.right - 1, rect.top));
    lineTo(CPoint(rect.right - 1, rect.bottom - 1));
    lineTo(CPoint(rect.left, rect.bottom - 1));
    lineTo(CPoint(rect.left, rect.top));
    pen = saved;
}

void CDrawContext::fillRect(const CRect& rect) {
    const CRect r = rect.intersect(clip);
    const uint32_t color = fillColor.pixel();
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = pixels + size_t(y) * size_t(width);
        for (int x = r.left; x < r.right; ++x) row[x] = color;
    }
}

int CDrawContext::getStringWidth(const char* text) const {
    if (text == nullptr) return 0;
    int w = 0;
    for (const char* p = text; *p; ++p) w += glyphFor(*p)->advance;
    return w;
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align) {
    if (text == nullptr || rect.isEmpty()) return;
    const CRect area = rect.intersect(clip);
    if (area.isEmpty()) return;
    const int textWidth = getStringWidth(text);
    int x = rect.left;
    if (align == kCenterText) x = rect.left + (rect.width() - textWidth) / 2;
    else if (align == kRightText) x = rect.right - textWidth;
    // The line box (ascent + descent) centred vertically; rounding puts odd spare rows below.
    const int baseline = rect.top + (rect.height() - (kAscent + kDescent)) / 2 + kAscent;
    const uint32_t color = fontColor.pixel();
    for (const char* p = text; *p; ++p) {
        const Glyph* g = glyphFor(*p);
        const int gx = x + g->xOffset, gy = baseline + g->yOffset;
        const CRect box = CRect(gx, gy, gx + g->width, gy + g->height).intersect(area);
        for (int y = box.top; y < box.bottom; ++y) {
            const unsigned char* cov = kCoverage + g->start + size_t(y - gy) * size_t(g->width);
            uint32_t* row = pixels + size_t(y) * size_t(width);
            for (int xx = box.left; xx < box.right; ++xx) {
                const unsigned a = cov[xx - gx];
                if (a != 0) row[xx] = blend(row[xx], color, a);
            }
        }
        x += g->advance;
        if (x >= area.right) break;
    }
}

void CDrawContext::blit(const uint32_t* source, int sourceWidth, int sourceHeight,
                        const CRect& dest, const CPoint& offset) {
    if (source == nullptr || sourceWidth <= 0 || sourceHeight <= 0) return;
    // The destination area that the source covers from `offset`, then the clip.
    CRect covered(dest.left - offset.x, dest.top - offset.y, dest.left - offset.x + sourceWidth,
                  dest.top - offset.y + sourceHeight);
    const CRect r = dest.intersect(covered).intersect(clip);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src =
            source + size_t(y - dest.top + offset.y) * size_t(sourceWidth) + (r.left - dest.left + offset.x);
        uint32_t* dst = pixels + size_t(y) * size_t(width) + r.left;
        for (int x = 0; x < r.width(); ++x) dst[x] = src[x];
    }
}
