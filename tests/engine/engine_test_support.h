// Helpers shared by the engine tests: palettes, pictures and plane sets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>

#include "state/types.h"
#include "pictures/picture.h"

namespace enginetest {

using Int = std::int64_t;

// One palette colour as three channel values, given in order to MakePalette through an initializer
// list.
struct Rgb {
    Int R, G, B;
};

// PaletteRows is large; keep it off the stack.
inline std::unique_ptr<PaletteRows> MakePalette(std::initializer_list<Rgb> entries) {
    auto palette = std::make_unique<PaletteRows>();
    // Rows are filled from index 1, so the first listed colour becomes entry 1 and row 0 keeps its
    // constructed value; each written row gets 0 in its first field before R, G and B.
    Int i = 1;
    for (const Rgb& e : entries) {
        (*palette)[static_cast<std::size_t>(i)] = {0, e.R, e.G, e.B};
        ++i;
    }
    return palette;
}

// The 512-colour lattice: levels 0, 36, 72, 109, 145, 182, 218, 255; entry 64g + 8r + b + 1.
inline std::unique_ptr<PaletteRows> MakeLatticePalette() {
    static const Int levels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    auto palette = std::make_unique<PaletteRows>();
    // The loop order follows the index formula 64g + 8r + b + 1, so entry 1 is black and entry 512
    // is white; for example g = 1, r = 0, b = 0 gives entry 65 with green 36.
    for (int g = 0; g < 8; ++g)
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) (*palette)[static_cast<std::size_t>(64 * g + 8 * r + b + 1)] = {0, levels[r], levels[g], levels[b]};
    return palette;
}

inline Picture MakePicture(Int width, Int height, std::uint32_t fill = 0) {
    Picture picture;
    picture.Width = width;
    picture.Height = height;
    // Every one of the width * height pixels starts as fill, which defaults to 0.
    picture.Pixels.assign(static_cast<std::size_t>(width * height), fill);
    return picture;
}

inline std::unique_ptr<PlaneSet> MakePlanes() { return std::make_unique<PlaneSet>(); }

inline void SetPixel(PlaneSet& planes, Int x, Int y, Int r, Int g, Int b) {
    // Planes are indexed by x first, then y.
    planes.Red[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = r;
    planes.Green[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = g;
    planes.Blue[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = b;
}

}  // namespace enginetest
