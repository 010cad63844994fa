// The plain types of the program's numbers and tables, shared by every level above the
// pictures: the engine kernels take and give these arrays without knowing the state object.
#pragma once

#include <array>
#include <cstdint>

// The program's integer: every level, size, count and colour value.
using Int = std::int64_t;
// Every flag and selector.
using Byte = std::int8_t;

// One colour channel of a work plane, addressed [x][y], x 0..512, y 0..386.
using Plane = std::array<std::array<Int, 387>, 513>;

// The three channels. A set starts and ends on a page boundary (4 KB): clearing a whole set
// then writes no page of another set.
struct alignas(4096) PlaneSet {
    Plane Red;
    Plane Green;
    Plane Blue;
};

// Rows 0..1024, columns 0..3 (column 0 unused, 1..3 red, green, blue).
using PaletteRows = std::array<std::array<Int, 4>, 1025>;
using CustomPaletteRows = std::array<std::array<std::uint8_t, 4>, 1025>;
