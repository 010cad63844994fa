// The pre-processing pass: every source pixel split into its channels and shaped by
// Proximity R-G-B, the light offset with Pixel Color, and Dark Color Difference.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/memo_table.h"
#include "engine/parameters.h"
#include "pictures/picture.h"
#include "state/types.h"

namespace engine {

// Called after every pixel column x of a pass (progress display); may be empty.
using ColumnCallback = std::function<void(Int x)>;

struct PrepassSettings {
    Int LightOffset = 0;       // o
    Int DarkStep = 1;          // s
    Int ProximityDivisor = 1;  // d
    bool ProximityOn = false;
    bool DarkDifferenceOn = false;
    int PixelColorMode = 1;    // 1 "None", 2..4 "Spacing 2".."Spacing 4"
};

struct PrepassPixel {
    Int PlaneRed = 0, PlaneGreen = 0, PlaneBlue = 0;  // what the pass writes to the planes
    Int PixelRed = 0, PixelGreen = 0, PixelBlue = 0;  // the channels after Proximity R-G-B
};

// One packed 0x00BBGGRR colour through the whole pre-processing.
PrepassPixel PreprocessPixel(std::uint32_t packed, const PrepassSettings& settings);

// The results of the pass per distinct source colour: the caller's work space, kept from one
// pass to the next so that the same sizes never allocate again.
using PrepassMemo = MemoTable<PrepassPixel>;

// Runs the pass over pixels x 0..width-1 (outer), y 0..height-1 (inner) of `source`, writing
// target[x][y]; pixels beyond the picture's own size read as 0. `last` (optional) receives the
// last pixel's values. Results per distinct colour are computed once, kept in `memo`.
void PreprocessPicture(const Picture& source, Int width, Int height, const PrepassSettings& settings,
                       PlaneSet& target, PrepassMemo& memo, const ColumnCallback& afterColumn = {},
                       PrepassPixel* last = nullptr);

// The straightforward pass, one full computation per pixel (test oracle).
void PreprocessPictureReference(const Picture& source, Int width, Int height, const PrepassSettings& settings,
                                PlaneSet& target, const ColumnCallback& afterColumn = {});

}  // namespace engine
