// Prints the "bitmap N WIDTH HEIGHT HASH" lines of win32_check.cpp for the bitmaps embedded in
// the Linux build, so that the Windows resources can be compared with them.
#include <cstdio>

#include "platform/gui/bitmap.h"

int main() {
    const int numbers[] = {128, 129, 130, 131, 132, 135, 136, 137, 138, 139, 140, 141, 142, 143};
    for (int n : numbers) {
        CBitmap* bitmap = new CBitmap(n);
        uint32_t h = 2166136261u;
        const size_t count = size_t(bitmap->getWidth()) * size_t(bitmap->getHeight());
        for (size_t i = 0; i < count; ++i)
            for (int b = 0; b < 4; ++b) {
                h ^= (bitmap->getPixels()[i] >> (8 * b)) & 0xFF;
                h *= 16777619u;
            }
        std::printf("bitmap %d %d %d %08x\n", n, bitmap->getWidth(), bitmap->getHeight(), count ? h : 0u);
        bitmap->forget();
    }
    return 0;
}
