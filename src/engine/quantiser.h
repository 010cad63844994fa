// The X-bit RGB quantiser: each channel cut down to a few bits and spread back over 0..255.
#pragma once

#include "state/types.h"

namespace engine {

// The b-bit level of a channel value (b = 2..6): trunc(trunc(c / D) * M).
Int ChannelLevel(Int value, int bits);

// Quantises the swapped pixel (R, G, B) for RgbBitsMode 8, 12, 15 or 16 (3-3-2 with the
// compensation ladder when `compensated`), writing the output channels and clamping them to
// 0..255. The outputs are in/out: a mode other than those four writes no channel and only the
// clamp acts on what they held.
void QuantisePixel(Int R, Int G, Int B, int rgbBitsMode, bool compensated, Int& outRed, Int& outGreen,
                   Int& outBlue);

}  // namespace engine
