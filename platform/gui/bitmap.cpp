// CBitmap: pixels from a resource or a caller, opaque drawing, reference counting.
#include "platform/gui/bitmap.h"

#include "platform/gui/bitmap_resources.h"
#include "platform/gui/bmp_decode.h"
#include "platform/gui/draw_context.h"

CBitmap::CBitmap(int number) : resourceNumber(number) {
    DecodedImage image;
    if (loadBitmapResource(number, image)) {
        width = image.width;
        height = image.height;
        pixels = std::move(image.pixels);
    }
}

CBitmap::CBitmap(int w, int h, const uint32_t* source) {
    if (w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && source != nullptr) {
        width = w;
        height = h;
        pixels.assign(source, source + size_t(w) * size_t(h));
    }
}

uint32_t CBitmap::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (context == nullptr || !isLoaded()) return;
    context->blit(pixels.data(), width, height, rect, offset);
}

void CBitmap::forget() {
    if (--references <= 0) delete this;
}
