// Nearest-entry matching: the channel swap, the distance under the effect settings, the
// Penalty Saturation and Dominant Color tests, and the search over the palette entries.
//
// Two implementations give the same entry for every pixel: the literal search
// (MatchPixelReference: three powers and a square root per entry, the test oracle) and
// PaletteMatcher, which prepares per-conversion tables, searches once per distinct pixel
// value and uses exact integer or table arithmetic for the distances.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/memo_table.h"
#include "engine/parameters.h"
#include "engine/prepass.h"
#include "pictures/work_memory.h"
#include "state/types.h"

namespace engine {

// The search record before any entry was accepted.
constexpr Int kNoDistance = 1000000000;

struct MatchSettings {
    Int DistanceExponent = 2;   // p
    Int PenaltyTolerance = 0;   // t, used when PenaltyOn
    Int DominantThreshold = 0;  // T, used when DominantOn
    bool PenaltyOn = false;     // Penalty Saturation
    bool DominantOn = false;    // the Dominant Color filter
};

struct MatchResult {
    Int BestIndex = 0;              // 0 when no entry was accepted
    Int BestDistance = kNoDistance; // rounded distance of the entry accepted last
};

// The channel swap by SwapMode (1 "Standard" .. 6 "RGB > GBR"): from the plane values to the
// channels that are matched. Any other mode keeps the channels.
void SwapChannels(int swapMode, Int red, Int green, Int blue, Int& pixelRed, Int& pixelGreen, Int& pixelBlue);

// The Dominant Color filter for entry (pr, pg, pb) and pixel (R, G, B) with threshold T.
bool PassesDominantTest(Int pr, Int pg, Int pb, Int R, Int G, Int B, Int threshold);

// `allowed`: nullptr, or flags indexed by entry number 0..count; an entry whose flag is 0 is
// never accepted (the restricted pass of the limited-colour conversion).
MatchResult MatchPixelReference(Int R, Int G, Int B, const PaletteRows& palette, Int count,
                                const MatchSettings& settings, const std::uint8_t* allowed = nullptr);

class PaletteMatcher {
public:
    // Prepares the search over entries 1..count for one pass. Pixels whose channels all lie
    // in [channelLow, channelHigh] take the prepared fast search; any other pixel the literal
    // one. `expectedPixels` sizes the per-value memory. `allowed` must stay valid during the pass.
    void Prepare(const PaletteRows& palette, Int count, const MatchSettings& settings,
                 const std::uint8_t* allowed, Int channelLow, Int channelHigh, std::size_t expectedPixels);

    // The entry accepted for the swapped pixel (R, G, B); 0 when none.
    Int Match(Int R, Int G, Int B);

    // Whether Prepare may choose the eight-lane kernel of the processor (tests turn it off to
    // check the portable kernel on processors that have it).
    static void AllowWideKernel(bool allowed);

    // Which search the last Prepare chose (for tests and benchmarks).
    enum class Method { None, SquaredFloat, SquaredInteger, PowerTable, Literal };
    Method ChosenMethod() const { return method_; }
    // Whether the pass still remembers the entry of each value it searched (for tests).
    bool Remembers() const { return memoise_; }

private:
    Int Search(Int R, Int G, Int B) const;
    Int SearchSquaredFloat(Int R, Int G, Int B) const;
    Int SearchSquaredFloatWide(Int R, Int G, Int B) const;
    template <typename Kernel>
    Int SearchSquaredFloatBody(Int R, Int G, Int B) const;
    Int SearchSquaredInteger(Int R, Int G, Int B) const;
    Int SearchPowerTable(Int R, Int G, Int B) const;
    int FailCode(Int R, Int G, Int B) const;
    Int Bound(Int record) const;
    void PrepareBlocks();
    Int SquaredLowerBound(std::size_t level, std::size_t block, Int R, Int G, Int B) const;
    double PowerLowerBound(std::size_t level, std::size_t block, Int R, Int G, Int B) const;

    const PaletteRows* palette_ = nullptr;
    Int count_ = 0;
    MatchSettings settings_;
    const std::uint8_t* allowed_ = nullptr;
    Method method_ = Method::None;
    Int low_ = 0, high_ = 0;

    // The entries that may be accepted, in palette order.
    std::vector<std::int32_t> index_;
    std::vector<Int> red_, green_, blue_;
    std::vector<std::int32_t> code_;  // Dominant Color class of the entry (3 bits)
    std::vector<float> fRed_, fGreen_, fBlue_;  // padded to a multiple of 8
    std::vector<std::int32_t> fCode_;
    // Channel ranges of the blocks of both levels as floats, each level padded to a multiple
    // of 8 blocks: a level-1 block covers a group of 8 level-0 blocks.
    struct FloatRanges {
        std::vector<float> MinRed, MaxRed, MinGreen, MaxGreen, MinBlue, MaxBlue;
    };
    FloatRanges fBlocks_[2];
    bool wide_ = false;  // the processor runs the 8-lane kernel
    // The block of the last search's result: neighbouring pixel values usually end in the same
    // block, whose sums give the search for the smallest sum a low start.
    mutable std::size_t hintBlock_ = 0;
    std::vector<double> power_;                 // power_[d - powerLow_] = d^p
    Int powerLow_ = 0;
    // How the powers grow with the difference, for lower bounds of a block's sums:
    // 1 non-decreasing in d (odd exponents), 2 non-decreasing in |d| (even), 0 neither.
    int powerShape_ = 0;

    // Channel ranges of consecutive entries in palette order: level 0 blocks of 8 entries,
    // level 1 blocks of 64. A block whose lower bound of the distance is not below the
    // current acceptance bound cannot accept an entry and is passed over.
    struct BlockRanges {
        std::vector<Int> MinRed, MaxRed, MinGreen, MaxGreen, MinBlue, MaxBlue;
    };
    BlockRanges blocks_[2];
    bool memoise_ = true;
    // With the fast searches the memory pays only while values repeat: it is given up for the
    // rest of the pass when too few of a window of look-ups find their value.
    bool memoMayStop_ = false;
    std::size_t memoLookups_ = 0;
    std::size_t memoHits_ = 0;

    MemoTable<std::int32_t> memo_;
    struct TripleHash {
        std::size_t operator()(const std::array<Int, 3>& t) const {
            return std::hash<Int>()(t[0]) ^ (std::hash<Int>()(t[1]) * 31) ^ (std::hash<Int>()(t[2]) * 131);
        }
    };
    std::unordered_map<std::array<Int, 3>, std::int32_t, TripleHash> outliers_;
};

// The entry accepted for every pixel of a pass, at [x * height + y]: written whole by every
// pass (see WorkMemoryAllocator).
using EntryIndices = std::vector<std::int32_t, WorkMemoryAllocator<std::int32_t>>;

// Matches pixels x 0..width-1 (outer), y 0..height-1 (inner) of `source`: the values at [x][y]
// are swapped by `swapMode` and searched. indices[x * height + y] receives the accepted entry.
// `lastPixel` (optional) receives the last pixel's swapped channels.
struct SwappedPixel {
    Int Red = 0, Green = 0, Blue = 0;
};
void MatchPlanes(const PlaneSet& source, Int width, Int height, int swapMode, const PaletteRows& palette,
                 Int count, const MatchSettings& settings, const std::uint8_t* allowed, PaletteMatcher& matcher,
                 EntryIndices& indices, const ColumnCallback& afterColumn = {},
                 SwappedPixel* lastPixel = nullptr);

// The same pass with the literal search for every pixel (test oracle and benchmark baseline).
void MatchPlanesReference(const PlaneSet& source, Int width, Int height, int swapMode, const PaletteRows& palette,
                          Int count, const MatchSettings& settings, const std::uint8_t* allowed,
                          EntryIndices& indices, const ColumnCallback& afterColumn = {});

// output[x][y] := the colour of palette row indices[x * height + y] (row 0 is black).
void WriteEntryColours(const EntryIndices& indices, Int width, Int height, const PaletteRows& palette,
                       PlaneSet& output);

// The smallest non-negative double S with sqrt(S) >= bound, so that for every S >= 0:
// sqrt(S) < bound exactly when S < the result.
double SquareThreshold(double bound);

}  // namespace engine
