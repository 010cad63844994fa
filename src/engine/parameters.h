// The effect parameters of a conversion, derived from the eight effect levels.
#pragma once

#include <cstdint>

#include "state/types.h"

namespace engine {

// Each formula takes the level as it stands (normally 0..100).
Int DistanceExponentFromLevel(Int contrastLevel);                    // p
Int ApplyRgbEquivalents(Int exponent, Int rgbEquivalentsLevel);      // p after RGB Equivalents
Int DitherDivisorFromLevel(Int ditheringLevel);                      // k, never 0
Int DarkStepFromLevel(Int darkDifferenceLevel);                      // s
Int PenaltyToleranceFromLevel(Int penaltySaturationLevel);           // t
Int LightOffsetFromLevel(Int lightLevel);                            // o
Int DominantThresholdFromLevel(Int dominantColorLevel);              // T
Int ProximityDivisorFromLevel(Int proximityLevel);                   // d

struct EffectLevels {
    Int Dithering = 1;
    Int Contrast = 38;
    Int DarkDifference = 1;
    Int RgbEquivalents = 1;
    Int PenaltySaturation = 1;
    Int Light = 38;
    Int DominantColor = 0;
    Int Proximity = 0;
    bool RgbEquivalentsOn = false;
};

struct EffectParameters {
    Int DistanceExponent = 0;
    Int DitherDivisor = 0;
    Int DarkStep = 0;
    Int PenaltyTolerance = 0;
    Int LightOffset = 0;
    Int DominantThreshold = 0;
    Int ProximityDivisor = 0;
};

EffectParameters ComputeParameters(const EffectLevels& levels);

// Wrap-around integer arithmetic of the program (modulo 2^64, never undefined).
inline Int WrapAdd(Int a, Int b) {
    return static_cast<Int>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline Int WrapSub(Int a, Int b) {
    return static_cast<Int>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline Int WrapMul(Int a, Int b) {
    return static_cast<Int>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// Division truncating toward zero; -2^63 div -1 wraps to -2^63, and a divisor of 0 counts as 1.
inline Int WrapDiv(Int a, Int b) {
    if (b == 0 || b == 1) return a;
    if (b == -1) return WrapSub(0, a);
    return a / b;
}

}  // namespace engine
