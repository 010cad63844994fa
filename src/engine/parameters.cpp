#include "engine/parameters.h"

#include <cmath>

#include "pictures/numbers.h"

namespace engine {

namespace {
// A floored real stored into an integer (exact for every reachable level).
Int Floor(double value) { return StoreRealAsInteger(std::floor(value)); }
}  // namespace

Int DistanceExponentFromLevel(Int level) {
    const double l = static_cast<double>(level);
    return Floor(RaiseToPower(l, 2.0) * 0.0013977665960000002 - l * 0.026799341161000002 + 1.0);
}

Int ApplyRgbEquivalents(Int exponent, Int level) {
    return StoreRealAsInteger(std::sqrt(static_cast<double>(WrapMul(level, exponent))));
}

Int DitherDivisorFromLevel(Int level) {
    const Int k = Floor(static_cast<double>(level) * -0.18518518 + 16.0);
    // The edge filter divides by k: levels 82 to 86, which the level panel never produces,
    // would give 0. They act like level 81 (k = 1). Higher levels keep their negative k.
    return k == 0 ? 1 : k;
}

Int DarkStepFromLevel(Int level) { return Floor(static_cast<double>(level) * 0.11111111 + 1.0); }

Int PenaltyToleranceFromLevel(Int level) { return Floor(static_cast<double>(level) * 1.09876543 + 1.0); }

Int LightOffsetFromLevel(Int level) {
    const double l = static_cast<double>(level);
    return Floor(RaiseToPower(l * -0.0005666000000000001, 2.0) + l * 0.41627000000000003 + (-15.0));
}

Int DominantThresholdFromLevel(Int level) { return level; }

Int ProximityDivisorFromLevel(Int level) {
    return TruncateToInteger(static_cast<double>(level) * 0.07407407407407002 + 1.0);
}

EffectParameters ComputeParameters(const EffectLevels& levels) {
    EffectParameters result;
    result.DistanceExponent = DistanceExponentFromLevel(levels.Contrast);
    result.DitherDivisor = DitherDivisorFromLevel(levels.Dithering);
    result.DarkStep = DarkStepFromLevel(levels.DarkDifference);
    if (levels.RgbEquivalentsOn) {
        result.DistanceExponent = ApplyRgbEquivalents(result.DistanceExponent, levels.RgbEquivalents);
    }
    result.PenaltyTolerance = PenaltyToleranceFromLevel(levels.PenaltySaturation);
    result.LightOffset = LightOffsetFromLevel(levels.Light);
    result.DominantThreshold = DominantThresholdFromLevel(levels.DominantColor);
    result.ProximityDivisor = ProximityDivisorFromLevel(levels.Proximity);
    return result;
}

}  // namespace engine
