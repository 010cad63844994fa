// A word-for-word nearest-entry search, used by the tests as the yardstick of the
// restricted matching: entries in ascending order, the rounded record, the penalty
// tolerance, the Dominant Color filter, and a mask of the entries allowed to be accepted.
#pragma once

#include <cmath>
#include <vector>

#include "app/state.h"
#include "platform/numbers.h"

struct LiteralMatchSettings {
    Int Exponent = 2;          // DistanceExponent
    bool Penalty = false;      // PenaltySaturationOn
    Int Tolerance = 0;         // PenaltyTolerance
    bool DominantBox = false;  // DominantColorBox
    Int Threshold = 0;         // DominantThreshold
};

inline bool DominantFilterPasses(Int pr, Int pg, Int pb, Int r, Int g, Int b, Int t) {
    const Int a1 = pr - pg, b1 = b - g;
    const Int a2 = pg - pb, b2 = g - r;
    const Int a3 = pr - pb, b3 = b - r;
    return (a1 <= t && b1 <= t) || (a1 > t && b1 > t) || (a2 <= t && b2 <= t) || (a2 > t && b2 > t) ||
           (a3 <= t && b3 <= t) || (a3 > t && b3 > t);
}

// The entry accepted last for the pixel (r, g, b), 0 when none. `allowed` (index = entry
// number) may be empty: every entry allowed.
inline Int LiteralMatch(const PaletteRows& table, Int n, Int r, Int g, Int b, const LiteralMatchSettings& s,
                        const std::vector<bool>& allowed = {}) {
    Int bestDistance = 1000000000;
    Int bestIndex = 0;
    const double p = static_cast<double>(s.Exponent);
    for (Int k = 1; k <= n; ++k) {
        const auto& e = table[static_cast<std::size_t>(k)];
        const double d = std::sqrt(RaiseToPower(static_cast<double>(e[1] - r), p) +
                                   RaiseToPower(static_cast<double>(e[2] - g), p) +
                                   RaiseToPower(static_cast<double>(e[3] - b), p));
        const bool passes = s.Penalty ? d < static_cast<double>(bestDistance + s.Tolerance)
                                      : d < static_cast<double>(bestDistance);
        if (!passes) continue;
        if (s.DominantBox && !DominantFilterPasses(e[1], e[2], e[3], r, g, b, s.Threshold)) continue;
        if (!allowed.empty() && !allowed[static_cast<std::size_t>(k)]) continue;
        bestDistance = StoreRealAsInteger(d);
        bestIndex = k;
    }
    return bestIndex;
}
