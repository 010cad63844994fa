// The 512-colour lattice: channel levels floor(255 k / 7) for k = 0..7 and entry
// 64 g + 8 r + b + 1 (green slowest, blue fastest).
#pragma once

#include <array>
#include <cstdint>

// Red, green and blue of lattice entry 1..512.
constexpr std::array<std::int64_t, 3> NineBitLatticeColor(std::int64_t entry) {
    const std::int64_t index = entry - 1;
    const std::int64_t g = index / 64;
    const std::int64_t r = (index / 8) % 8;
    const std::int64_t b = index % 8;
    return {255 * r / 7, 255 * g / 7, 255 * b / 7};
}
