// AllowedNotes: the neighbour search over the 12-bit pitch-class mask.
#include "src/ALLOWED_NOTES.h"

void AllowedNotes::recompute() {
    for (Neighbours& n : neighbours) {
        n.down = 0;
        n.up = 0;
    }
    // With no allowed class there are no neighbours; the logic leaves the pitch alone then.
    if (mask == 0) return;
    auto allowed = [this](int j) { return ((mask >> (((j % 12) + 12) % 12)) & 1) != 0; };
    for (int k = 0; k < 12; ++k) {
        int lower = k;
        if (!allowed(k)) {
            for (int j = k - 1; j >= k - 11; --j) {
                if (allowed(j)) {
                    lower = j;
                    break;
                }
            }
        }
        int upper = k + 12;
        for (int j = k + 1; j <= k + 12; ++j) {
            if (allowed(j)) {
                upper = j;
                break;
            }
        }
        neighbours[k].down = lower - k;
        neighbours[k].up = upper - k;
    }
}
