// Bitmap resources on systems without resource sections: the embedded .bmp files.
#include "platform/gui/bitmap_resources.h"
#include "platform/gui/bmp_decode.h"

bool loadBitmapResource(int number, DecodedImage& out) {
    const BitmapResource* resource = findBitmapResource(number);
    if (resource == nullptr) return false;
    return decodeBmpFile(resource->data, resource->size, out);
}
