// AllowedNotes: the set of allowed pitch classes (a 12-bit mask, bit 0 = C ... bit 11 = B) and,
// for each pitch class, the offsets to the nearest allowed class at or below it and strictly
// above it. Used by the PitchCorrectionLogic to choose the target note.
//
// Threads: owned by the logic, one thread at a time. Nothing here allocates; all operations are
// real-time safe.
#pragma once

#include <cstdint>

class AllowedNotes {
public:
    static constexpr int kDefaultMask = 2741;  // 0xab5: C D E F G A B

    // Two signed 5-bit offsets per pitch class.
    struct Neighbours {
        std::int32_t down : 5;  // 0 to -11: nearest allowed class at or below
        std::int32_t up : 5;    // 1 to 12: nearest allowed class strictly above (12 = itself, an octave up)
    };

    AllowedNotes() { recompute(); }

    // Keeps the low 12 bits of v, then rebuilds the neighbours.
    void setMask(int v) {
        mask = v & 0xfff;
        recompute();
    }
    // Rebuilds the neighbour table from the mask.
    void recompute();

    // True when no pitch class is allowed; down() and up() are then 0 for every class.
    bool empty() const { return mask == 0; }
    // Offsets of pitch class k (0..11), sign-extended.
    int down(int k) const { return neighbours[k].down; }
    int up(int k) const { return neighbours[k].up; }

    int mask = kDefaultMask;
    Neighbours neighbours[12] = {};
};
