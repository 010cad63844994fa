// The 512-colour lattice: red, green and blue each at one of eight levels
// floor(255 k / 7) = 0, 36, 72, 109, 145, 182, 218, 255. The colour with green index g,
// red index r and blue index b is entry 64 g + 8 r + b + 1 (green slowest, blue fastest).
// StoreNineBitLattice writes it into the palette; the painting palettes and the
// dominant-colour analysis use the same entries through these accessors.
#pragma once

#include <cstdint>

#include "state/types.h"

struct LatticeRgb {
    Int Red;
    Int Green;
    Int Blue;
    friend constexpr bool operator==(const LatticeRgb&, const LatticeRgb&) = default;
};

inline constexpr int kNineBitLatticeSize = 512;

// Level of index k (0..7); 0 outside that range.
constexpr Int NineBitLatticeLevel(int k) {
    return (k >= 0 && k <= 7) ? (255 * k) / 7 : 0;
}

// Index 0..7 of a channel value that is one of the eight levels, -1 for any other value.
constexpr int NineBitLatticeLevelIndex(Int value) {
    for (int k = 0; k <= 7; ++k) {
        if (NineBitLatticeLevel(k) == value) return k;
    }
    return -1;
}

// Entry number (1..512) of the colour with the given level indices (each 0..7).
constexpr int NineBitLatticeEntry(int redIndex, int greenIndex, int blueIndex) {
    return 64 * greenIndex + 8 * redIndex + blueIndex + 1;
}

// Colour of entry 1..512; black for an entry outside that range.
constexpr LatticeRgb NineBitLatticeColor(int entry) {
    if (entry < 1 || entry > kNineBitLatticeSize) return {0, 0, 0};
    const int k = entry - 1;
    return {NineBitLatticeLevel((k / 8) % 8), NineBitLatticeLevel(k / 64), NineBitLatticeLevel(k % 8)};
}

// Entry number 1..512 of a lattice colour, 0 when the colour is not on the lattice.
constexpr int NineBitLatticeEntryOf(Int red, Int green, Int blue) {
    const int r = NineBitLatticeLevelIndex(red);
    const int g = NineBitLatticeLevelIndex(green);
    const int b = NineBitLatticeLevelIndex(blue);
    if (r < 0 || g < 0 || b < 0) return 0;
    return NineBitLatticeEntry(r, g, b);
}

static_assert(NineBitLatticeColor(1) == LatticeRgb{0, 0, 0});
static_assert(NineBitLatticeColor(2) == LatticeRgb{0, 0, 36});
static_assert(NineBitLatticeColor(9) == LatticeRgb{36, 0, 0});
static_assert(NineBitLatticeColor(65) == LatticeRgb{0, 36, 0});
static_assert(NineBitLatticeColor(512) == LatticeRgb{255, 255, 255});
