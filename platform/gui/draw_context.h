// CDrawContext: the software renderer. It draws into one 32-bit pixel buffer (0x00RRGGBB, rows
// top to bottom) that it does not own: opaque blits, 1-pixel lines in the frame colour, filled
// rectangles and anti-aliased text from the embedded font, all clipped to the clip rectangle
// (never outside the buffer). GUI thread only.
#pragma once

#include <cstdint>

#include "platform/gui/geometry.h"

class CDrawContext {
public:
    // pixels: width * height words, row after row; the context never writes outside them.
    CDrawContext(uint32_t* pixels, int width, int height);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    uint32_t* getPixels() { return pixels; }
    const uint32_t* getPixels() const { return pixels; }
    // 0 outside the buffer.
    uint32_t getPixel(int x, int y) const;

    // Clipping: everything drawn falls inside this rectangle (itself kept inside the buffer).
    void setClipRect(const CRect& clip);
    CRect getClipRect() const { return clip; }
    void resetClipRect();

    // Lines: a pen position and the frame colour; both ends of a line are drawn.
    void moveTo(const CPoint& point) { pen = point; }
    CPoint getPenPosition() const { return pen; }
    void lineTo(const CPoint& point);
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    // Widths below 1 draw as 1; a width w draws a w-by-w square pen.
    void setLineWidth(int width) { lineWidth = width < 1 ? 1 : width; }
    int getLineWidth() const { return lineWidth; }
    // The outline of a rectangle in the frame colour, on its outermost pixels.
    void drawRect(const CRect& rect);

    // Filled rectangles in the fill colour.
    void setFillColor(const CColor& color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void fillRect(const CRect& rect);

    // Text in the font colour, vertically centred in the rectangle, aligned horizontally as
    // asked, clipped to the rectangle. A null text draws nothing.
    void setFont(CFont newFont) { font = newFont; }
    CFont getFont() const { return font; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText);
    // The advance width of a text in pixels.
    int getStringWidth(const char* text) const;

    // Copies the part of a source image that starts at offset into dest (opaque). The source
    // is sourceWidth * sourceHeight words; nothing outside it is read.
    void blit(const uint32_t* source, int sourceWidth, int sourceHeight, const CRect& dest,
              const CPoint& offset);

private:
    void plot(int x, int y, uint32_t color);

    uint32_t* pixels;
    int width;
    int height;
    CRect clip;
    CPoint pen;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kBlackCColor;
    CColor fontColor = kWhiteCColor;
    CFont font = kNormalFontVerySmall;
    CLineStyle lineStyle = kLineSolid;
    int lineWidth = 1;
};
