// The literal nearest-entry search, exactly as the conversion defines it: for every entry
// three powers and a square root, compared with the rounded record of the entry accepted
// last. The fast matcher must give the same entry for every pixel; the tests and the
// benchmarks use this one as the measure.
#include <cmath>

#include "engine/matching.h"
#include "pictures/numbers.h"

namespace engine {

// Modes 2 to 6 pick the permutations named beside them; 1 and any other value keep red, green,
// blue in order. Mode 3 turns (10, 20, 30) into (30, 20, 10).
void SwapChannels(int swapMode, Int red, Int green, Int blue, Int& pixelRed, Int& pixelGreen, Int& pixelBlue) {
    switch (swapMode) {
        case 2: pixelRed = red; pixelGreen = blue; pixelBlue = green; break;    // "RGB > RBG"
        case 3: pixelRed = blue; pixelGreen = green; pixelBlue = red; break;    // "RGB > BGR"
        case 4: pixelRed = green; pixelGreen = blue; pixelBlue = red; break;    // "RGB > BRG"
        case 5: pixelRed = green; pixelGreen = red; pixelBlue = blue; break;    // "RGB > GRB"
        case 6: pixelRed = blue; pixelGreen = red; pixelBlue = green; break;    // "RGB > GBR"
        default: pixelRed = red; pixelGreen = green; pixelBlue = blue; break;   // "Standard"
    }
}

// Each flag says whether a wrapped difference is at most threshold, and the entry passes when any
// of the three entry/pixel pairs of flags agree. With threshold 0, entry (200, 100, 50) gives
// false for red minus green and pixel (10, 20, 30) gives false for blue minus green, so the first
// pair agrees.
bool PassesDominantTest(Int pr, Int pg, Int pb, Int R, Int G, Int B, Int threshold) {
    const bool entryRedGreen = WrapSub(pr, pg) <= threshold;
    const bool pixelBlueGreen = WrapSub(B, G) <= threshold;
    const bool entryGreenBlue = WrapSub(pg, pb) <= threshold;
    const bool pixelGreenRed = WrapSub(G, R) <= threshold;
    const bool entryRedBlue = WrapSub(pr, pb) <= threshold;
    const bool pixelBlueRed = WrapSub(B, R) <= threshold;
    return entryRedGreen == pixelBlueGreen || entryGreenBlue == pixelGreenRed || entryRedBlue == pixelBlueRed;
}

MatchResult MatchPixelReference(Int R, Int G, Int B, const PaletteRows& palette, Int count,
                                const MatchSettings& settings, const std::uint8_t* allowed) {
    MatchResult result;
    const double p = static_cast<double>(settings.DistanceExponent);
    // Only indices 1 to last, at most 1024, are searched, so palette row 0 is never a candidate.
    const Int last = count > 1024 ? 1024 : count;
    for (Int i = 1; i <= last; ++i) {
        const auto& entry = palette[static_cast<std::size_t>(i)];
        const double dr = static_cast<double>(WrapSub(entry[1], R));
        const double dg = static_cast<double>(WrapSub(entry[2], G));
        const double db = static_cast<double>(WrapSub(entry[3], B));
        // With p = 2 and differences (3, 4, 0), the distance is sqrt(9 + 16 + 0) = 5.
        const double dist = std::sqrt(RaiseToPower(dr, p) + RaiseToPower(dg, p) + RaiseToPower(db, p));
        // With the penalty on, an entry may exceed the best by less than PenaltyTolerance: best 10
        // and tolerance 3 accept a distance of 12, which then becomes the best. Later entries can
        // therefore replace nearer ones. Without the penalty, strict less-than keeps the first of
        // equally near entries.
        const bool passes = settings.PenaltyOn
                                ? dist < static_cast<double>(WrapAdd(result.BestDistance, settings.PenaltyTolerance))
                                : dist < static_cast<double>(result.BestDistance);
        if (!passes) continue;
        if (settings.DominantOn &&
            !PassesDominantTest(entry[1], entry[2], entry[3], R, G, B, settings.DominantThreshold)) {
            continue;
        }
        // Checked last, so an entry that is not allowed is skipped without changing the record;
        // the flags are read by entry index.
        if (allowed != nullptr && allowed[i] == 0) continue;
        // The record kept is the integer stored from the distance, and later entries are compared
        // against it rather than against the real distance.
        result.BestDistance = StoreRealAsInteger(dist);
        result.BestIndex = i;
    }
    return result;
}

void MatchPlanesReference(const PlaneSet& source, Int width, Int height, int swapMode, const PaletteRows& palette,
                          Int count, const MatchSettings& settings, const std::uint8_t* allowed,
                          EntryIndices& indices, const ColumnCallback& afterColumn) {
    indices.assign(static_cast<std::size_t>(width * height), 0);
    for (Int x = 0; x < width; ++x) {
        for (Int y = 0; y < height; ++y) {
            const auto xi = static_cast<std::size_t>(x);
            const auto yi = static_cast<std::size_t>(y);
            Int R = 0, G = 0, B = 0;
            SwapChannels(swapMode, source.Red[xi][yi], source.Green[xi][yi], source.Blue[xi][yi], R, G, B);
            // Pixel (x, y) lands at x * height + y, column by column.
            indices[static_cast<std::size_t>(x * height + y)] =
                static_cast<std::int32_t>(MatchPixelReference(R, G, B, palette, count, settings, allowed).BestIndex);
        }
        if (afterColumn) afterColumn(x);
    }
}

void WriteEntryColours(const EntryIndices& indices, Int width, Int height, const PaletteRows& palette,
                       PlaneSet& output) {
    for (Int x = 0; x < width; ++x) {
        const auto xi = static_cast<std::size_t>(x);
        for (Int y = 0; y < height; ++y) {
            const auto yi = static_cast<std::size_t>(y);
            // Reads the column-major layout that MatchPlanesReference writes; entry columns 1 to 3
            // hold red, green and blue.
            const auto& entry = palette[static_cast<std::size_t>(indices[static_cast<std::size_t>(x * height + y)])];
            output.Blue[xi][yi] = entry[3];
            output.Green[xi][yi] = entry[2];
            output.Red[xi][yi] = entry[1];
        }
    }
}

}  // namespace engine
