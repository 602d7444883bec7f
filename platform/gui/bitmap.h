// CBitmap: an image held as 32-bit pixels (0x00RRGGBB), loaded by resource number (embedded BMP
// data on Linux, the module's bitmap resources on Windows) or made from raw pixels. Shared by
// reference counting: it starts with one reference; remember() adds one, forget() drops one and
// deletes the bitmap with the last. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/geometry.h"

class CDrawContext;

class CBitmap {
public:
    // Loads resource `resourceNumber`; a missing or unreadable resource gives an empty bitmap
    // (width and height 0, drawing does nothing).
    explicit CBitmap(int resourceNumber);
    // A copy of width * height pixels (0x00RRGGBB, rows top to bottom).
    CBitmap(int width, int height, const uint32_t* pixels);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getResourceNumber() const { return resourceNumber; }
    bool isLoaded() const { return width > 0 && height > 0; }
    const uint32_t* getPixels() const { return pixels.data(); }
    uint32_t getPixel(int x, int y) const;  // 0 outside the image

    // Draws opaque into rect, taking the source from `offset` in the bitmap; only the part of
    // rect that the bitmap covers from there is drawn.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));

    void remember() { ++references; }
    void forget();
    int getNbReference() const { return references; }

protected:
    virtual ~CBitmap() = default;

private:
    int resourceNumber = -1;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int references = 1;
};
