// The "Dithering" edge pre-filter: pushes every pixel away from its right, lower and
// lower-right neighbours, in place, then clamps it to 0..255.
#pragma once

#include "engine/parameters.h"
#include "state/types.h"

namespace engine {

// Filters x 1..width-1 (outer) by y 1..height-1 (inner) of all three planes with divisor k
// (k = 0 is taken as 1; a negative k, which only levels above 86 give, divides as it is).
// Neighbours in column `width` or row `height` lie outside the picture and read as 0.
// Arithmetic wraps around modulo 2^64.
void ApplyEdgeFilterToPlanes(PlaneSet& planes, Int width, Int height, Int divisor);

}  // namespace engine
