// The 512-colour lattice: eight levels floor(255 k / 7) per channel (0, 36, 72, 109, 145,
// 182, 218, 255), entry 64 g + 8 r + b + 1 for the level numbers g, r, b (green slowest,
// blue fastest).
#pragma once

#include <cstdint>

struct LatticeColor {
    std::int64_t Red;
    std::int64_t Green;
    std::int64_t Blue;
};

// Colour of lattice entry 1..512.
constexpr LatticeColor NineBitLatticeColor(int entry) {
    const int index = entry - 1;
    constexpr auto level = [](int k) -> std::int64_t { return 255 * k / 7; };
    return {level((index / 8) % 8), level(index / 64), level(index % 8)};
}
