// The fast nearest-entry search. It gives for every pixel exactly the entry of the literal
// search (matching_reference.cpp):
// - a pixel's entry depends only on its three swapped channels and the pass's settings, so
//   each distinct value is searched once per pass;
// - entries that may never be accepted (restricted pass) are left out of the scan, and the
//   Dominant Color filter, which changes no state, is decided from a 3-bit class per entry;
// - "sqrt(S) < bound" is decided as "S < threshold" with the threshold found once per new
//   record (SquareThreshold), so the scan takes no square root; only an accepted entry takes
//   the square root, from the same sum, for its rounded record;
// - exponent 2: the sum of squares is an exact integer, computed four entries at a time in
//   single precision where every value stays below 2^24, else in 64-bit integers;
// - any other exponent: the powers of every possible channel difference come from a table
//   made once per pass with the same power function, and are added in the same order.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/matching.h"
#include "pictures/numbers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MOSSWICK_X86 1
#endif

namespace engine {

namespace {

constexpr Int kKeyLimit = Int{1} << 20;     // channels packed into a 63-bit key: -2^20 .. 2^20-1
constexpr Int kFloatDifference = 2364;      // 3 * 2364^2 < 2^24: sums of squares exact in float
constexpr Int kPowerTableLimit = Int{1} << 18;
constexpr float kFloatAll = 33554432.0f;    // 2^25, above every exact float sum
constexpr std::size_t kMemoWindow = 4096;   // look-ups between two checks of the memory's use

std::uint64_t PackKey(Int R, Int G, Int B) {
    const auto r = static_cast<std::uint64_t>(R + kKeyLimit);
    const auto g = static_cast<std::uint64_t>(G + kKeyLimit);
    const auto b = static_cast<std::uint64_t>(B + kKeyLimit);
    return ((r << 42) | (g << 21) | b) + 1;
}

// Below which integer sum of squares S the distance sqrt(S) is below `bound`, for sums under
// 2^24 (float path). Exact because both are whole numbers and bound^2 stays far below 2^52.
float FloatThreshold(Int bound) {
    if (bound <= 0) return 0.0f;
    if (bound >= 4096) return kFloatAll;
    return static_cast<float>(bound * bound);
}

// The same for 64-bit sums below 2^46.
Int IntegerThreshold(Int bound) {
    if (bound <= 0) return 0;
    if (bound >= (Int{1} << 23)) return std::numeric_limits<Int>::max();
    return bound * bound;
}

// The square root of a whole number below 2^50, rounded to the nearest integer: the same
// value as storing the double root into an integer (the root of a whole number is never
// within rounding distance of a half at these sizes).
inline Int RoundedRoot(Int sum) {
    const Int root = static_cast<Int>(std::sqrt(static_cast<double>(sum)));
    return sum > root * root + root ? root + 1 : root;
}

int ClassOf(Int a, Int b, Int c, Int threshold) {
    // bit 0: first difference, bit 1: second, bit 2: third, each "at most T".
    return (a <= threshold ? 1 : 0) | (b <= threshold ? 2 : 0) | (c <= threshold ? 4 : 0);
}

bool& WideKernelAllowed() {
    static bool allowed = true;
    return allowed;
}

bool CpuHasAvx2() {
#if defined(MOSSWICK_X86) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

void PaletteMatcher::AllowWideKernel(bool allowed) { WideKernelAllowed() = allowed; }

double SquareThreshold(double bound) {
    if (!(bound > 0.0)) return 0.0;
    if (std::isinf(bound)) return bound;
    double s = bound * bound;
    if (std::isinf(s)) s = std::numeric_limits<double>::max();
    while (std::sqrt(s) < bound) {
        if (std::isinf(s)) return s;
        s = std::nextafter(s, std::numeric_limits<double>::infinity());
    }
    while (s > 0.0) {
        const double previous = std::nextafter(s, 0.0);
        if (std::sqrt(previous) >= bound) {
            s = previous;
        } else {
            break;
        }
    }
    return s;
}

void PaletteMatcher::Prepare(const PaletteRows& palette, Int count, const MatchSettings& settings,
                             const std::uint8_t* allowed, Int channelLow, Int channelHigh,
                             std::size_t expectedPixels) {
    palette_ = &palette;
    hintBlock_ = 0;
    count_ = std::clamp<Int>(count, 0, 1024);
    settings_ = settings;
    allowed_ = allowed;
    outliers_.clear();
    memoMayStop_ = false;
    memoLookups_ = 0;
    memoHits_ = 0;

    index_.clear();
    red_.clear();
    green_.clear();
    blue_.clear();
    code_.clear();
    Int paletteLow = std::numeric_limits<Int>::max();
    Int paletteHigh = std::numeric_limits<Int>::min();
    for (Int i = 1; i <= count_; ++i) {
        if (allowed != nullptr && allowed[i] == 0) continue;
        const auto& entry = palette[static_cast<std::size_t>(i)];
        index_.push_back(static_cast<std::int32_t>(i));
        red_.push_back(entry[1]);
        green_.push_back(entry[2]);
        blue_.push_back(entry[3]);
        code_.push_back(ClassOf(WrapSub(entry[1], entry[2]), WrapSub(entry[2], entry[3]),
                                WrapSub(entry[1], entry[3]), settings.DominantThreshold));
        paletteLow = std::min({paletteLow, entry[1], entry[2], entry[3]});
        paletteHigh = std::max({paletteHigh, entry[1], entry[2], entry[3]});
    }

    low_ = std::max(channelLow, -kKeyLimit);
    high_ = std::min(channelHigh, kKeyLimit - 1);
    if (index_.empty()) {
        method_ = Method::None;
        return;
    }
    if (low_ > high_ || paletteLow < -kKeyLimit || paletteHigh > kKeyLimit) {
        method_ = Method::Literal;
        memoise_ = true;
        memo_.Reset(expectedPixels);
        return;
    }
    PrepareBlocks();
    // A short search costs less than looking its answer up.
    memoise_ = index_.size() > 8;
    const Int differenceLow = paletteLow - high_;
    const Int differenceHigh = paletteHigh - low_;
    const Int largest = std::max(-differenceLow, differenceHigh);
    const Int p = settings.DistanceExponent;
    if (p == 2 && largest <= kFloatDifference) {
        method_ = Method::SquaredFloat;
        const std::size_t padded = (index_.size() + 7) / 8 * 8;
        fRed_.assign(padded, 1.0e6f);
        fGreen_.assign(padded, 1.0e6f);
        fBlue_.assign(padded, 1.0e6f);
        fCode_.assign(padded, 8);
        for (std::size_t level = 0; level < 2; ++level) {
            const BlockRanges& ranges = blocks_[level];
            FloatRanges& f = fBlocks_[level];
            const std::size_t blockCount = ranges.MinRed.size();
            const std::size_t paddedBlocks = (blockCount + 7) / 8 * 8;
            // Padding blocks lie far away and are never searched.
            for (auto* v : {&f.MinRed, &f.MaxRed, &f.MinGreen, &f.MaxGreen, &f.MinBlue, &f.MaxBlue}) {
                v->assign(paddedBlocks, 1.0e6f);
            }
            for (std::size_t k = 0; k < blockCount; ++k) {
                f.MinRed[k] = static_cast<float>(ranges.MinRed[k]);
                f.MaxRed[k] = static_cast<float>(ranges.MaxRed[k]);
                f.MinGreen[k] = static_cast<float>(ranges.MinGreen[k]);
                f.MaxGreen[k] = static_cast<float>(ranges.MaxGreen[k]);
                f.MinBlue[k] = static_cast<float>(ranges.MinBlue[k]);
                f.MaxBlue[k] = static_cast<float>(ranges.MaxBlue[k]);
            }
        }
        wide_ = WideKernelAllowed() && CpuHasAvx2();
        for (std::size_t i = 0; i < index_.size(); ++i) {
            fRed_[i] = static_cast<float>(red_[i]);
            fGreen_[i] = static_cast<float>(green_[i]);
            fBlue_[i] = static_cast<float>(blue_[i]);
            fCode_[i] = code_[i];
        }
    } else if (p == 2) {
        method_ = Method::SquaredInteger;
    } else if (differenceHigh - differenceLow < kPowerTableLimit) {
        method_ = Method::PowerTable;
        powerLow_ = differenceLow;
        power_.resize(static_cast<std::size_t>(differenceHigh - differenceLow + 1));
        const double exponent = static_cast<double>(p);
        for (std::size_t i = 0; i < power_.size(); ++i) {
            power_[i] = RaiseToPower(static_cast<double>(differenceLow + static_cast<Int>(i)), exponent);
        }
        bool rising = true;     // non-decreasing in d
        bool symmetric = true;  // non-increasing up to d = 0, non-decreasing from it
        for (std::size_t i = 1; i < power_.size(); ++i) {
            const double before = power_[i - 1];
            const double here = power_[i];
            if (!(before <= here)) rising = false;
            const Int d = differenceLow + static_cast<Int>(i);
            if (d <= 0 ? !(before >= here) : !(before <= here)) symmetric = false;
        }
        powerShape_ = rising ? 1 : (symmetric ? 2 : 0);
    } else {
        method_ = Method::Literal;
        memoise_ = true;
    }
    memoMayStop_ = method_ == Method::SquaredFloat || method_ == Method::SquaredInteger;
    if (memoise_) memo_.Reset(expectedPixels);
}

__attribute__((always_inline)) inline int PaletteMatcher::FailCode(Int R, Int G, Int B) const {
    if (!settings_.DominantOn) return -1;
    // An entry fails the filter only when all three of its differences disagree with the
    // pixel's: its class is the pixel's class with every bit flipped.
    return ClassOf(WrapSub(B, G), WrapSub(G, R), WrapSub(B, R), settings_.DominantThreshold) ^ 7;
}

__attribute__((always_inline)) inline Int PaletteMatcher::Bound(Int record) const {
    return settings_.PenaltyOn ? WrapAdd(record, settings_.PenaltyTolerance) : record;
}

void PaletteMatcher::PrepareBlocks() {
    const std::size_t n = index_.size();
    const std::size_t sizes[2] = {8, 64};
    for (std::size_t level = 0; level < 2; ++level) {
        BlockRanges& b = blocks_[level];
        const std::size_t count = (n + sizes[level] - 1) / sizes[level];
        for (auto* v : {&b.MinRed, &b.MinGreen, &b.MinBlue}) v->assign(count, std::numeric_limits<Int>::max());
        for (auto* v : {&b.MaxRed, &b.MaxGreen, &b.MaxBlue}) v->assign(count, std::numeric_limits<Int>::min());
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = i / sizes[level];
            b.MinRed[k] = std::min(b.MinRed[k], red_[i]);
            b.MaxRed[k] = std::max(b.MaxRed[k], red_[i]);
            b.MinGreen[k] = std::min(b.MinGreen[k], green_[i]);
            b.MaxGreen[k] = std::max(b.MaxGreen[k], green_[i]);
            b.MinBlue[k] = std::min(b.MinBlue[k], blue_[i]);
            b.MaxBlue[k] = std::max(b.MaxBlue[k], blue_[i]);
        }
    }
}

// The smallest sum of squared differences that any entry of the block can have.
__attribute__((always_inline)) inline Int PaletteMatcher::SquaredLowerBound(std::size_t level, std::size_t block, Int R, Int G, Int B) const {
    const BlockRanges& b = blocks_[level];
    const Int dr = std::max<Int>({0, b.MinRed[block] - R, R - b.MaxRed[block]});
    const Int dg = std::max<Int>({0, b.MinGreen[block] - G, G - b.MaxGreen[block]});
    const Int db = std::max<Int>({0, b.MinBlue[block] - B, B - b.MaxBlue[block]});
    return dr * dr + dg * dg + db * db;
}

// The smallest power sum that any entry of the block can have: each power is at least the one
// of the channel's smallest difference (odd exponents) or smallest absolute difference (even),
// and adding larger terms in the same order never gives a smaller double.
__attribute__((always_inline)) inline double PaletteMatcher::PowerLowerBound(std::size_t level, std::size_t block, Int R, Int G, Int B) const {
    const BlockRanges& b = blocks_[level];
    const double* power = power_.data();
    const auto term = [&](Int low, Int high, Int channel) {
        const Int dLow = low - channel;
        const Int dHigh = high - channel;
        Int d = dLow;
        if (powerShape_ == 2) d = dLow > 0 ? dLow : (dHigh < 0 ? dHigh : 0);
        return power[d - powerLow_];
    };
    return term(b.MinRed[block], b.MaxRed[block], R) + term(b.MinGreen[block], b.MaxGreen[block], G) +
           term(b.MinBlue[block], b.MaxBlue[block], B);
}

// The helpers below are always inlined into their callers, whose target decides the vector
// width, so no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

__attribute__((always_inline)) inline Floats8 Load8(const float* p) {
    Floats8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
__attribute__((always_inline)) inline Ints8 Load8(const std::int32_t* p) {
    Ints8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
// max(x, 0) lane by lane.
__attribute__((always_inline)) inline Floats8 Positive(Floats8 x) {
    const Floats8 zero = {};
    return reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(x) & (x > zero));
}
__attribute__((always_inline)) inline Floats8 Smaller(Floats8 a, Floats8 b) { return a < b ? a : b; }
__attribute__((always_inline)) inline float SmallestLane(Floats8 v) {
    float smallest = v[0];
    for (int lane = 1; lane < 8; ++lane) smallest = std::min(smallest, v[lane]);
    return smallest;
}

// The kernels of the search: eight lanes as the portable code gives them, or in one register
// of the processor's eight-lane instructions.
struct PortableKernel {};
struct WideKernel {};

// Bit i set when lane i of a comparison holds.
__attribute__((always_inline)) inline unsigned LaneBits(Ints8 holds, PortableKernel) {
    unsigned bits = 0;
    for (int lane = 0; lane < 8; ++lane) bits |= (static_cast<unsigned>(holds[lane]) & 1u) << lane;
    return bits;
}
#if defined(MOSSWICK_X86)
__attribute__((target("avx2"))) inline unsigned LaneBits(Ints8 holds, WideKernel) {
    return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(holds)));
}
#else
__attribute__((always_inline)) inline unsigned LaneBits(Ints8 holds, WideKernel) {
    return LaneBits(holds, PortableKernel{});
}
#endif

// The blocks of the group of eight that starts at block k and lie below `blocks`.
__attribute__((always_inline)) inline unsigned GroupBlocks(std::size_t k, std::size_t blocks) {
    return blocks - k >= 8 ? 0xFFu : (1u << (blocks - k)) - 1u;
}

constexpr float kExcludedSum = 33554432.0f;  // 2^25: above every real sum of this search

}  // namespace

// The search with exponent 2 in single precision (every sum an exact whole number below
// 2^24), eight entries at a time. First the lower bound of every block of 8 entries. Then:
// - with Penalty Saturation the literal order: blocks in palette order, each passed over when
//   its bound is not below the current acceptance bound;
// - without it the record only falls, and the entry that the literal search ends with follows
//   from the smallest sum m of an entry that may be accepted and b, its rounded root:
//   if m >= b^2 the first entry whose sum is at most b^2 + b (the first whose rounded distance
//   is b: it is accepted, and no later sum is below b^2); otherwise the last entry whose sum
//   is below b^2 (once the record is b, exactly those entries are accepted, and the entry of
//   m is reached with a record of at least b).
// The blocks that a step visits are picked eight bounds at a time. The lanes past the last
// entry hold far-away padding whose sums exceed every limit, and an entry that may not be
// accepted sums to kExcludedSum, above every limit too.
template <typename Kernel>
__attribute__((always_inline)) inline Int PaletteMatcher::SearchSquaredFloatBody(Int R, Int G, Int B) const {
    const int fail = FailCode(R, G, B);
    const std::size_t n = index_.size();
    const std::size_t blocks = (n + 7) / 8;
    const Floats8 r8 = Floats8{} + static_cast<float>(R);
    const Floats8 g8 = Floats8{} + static_cast<float>(G);
    const Floats8 b8 = Floats8{} + static_cast<float>(B);
    const Ints8 fail8 = Ints8{} + fail;
    const Ints8 excludedSum8 = reinterpret_cast<Ints8>(Floats8{} + kExcludedSum);

    // The lambdas are always inlined too: a vector that they took or gave through a call
    // would cross between code of two targets.
    // The lower bounds of eight blocks of a level, from block k on.
    const auto boundsOf = [&](const FloatRanges& f, std::size_t k) __attribute__((always_inline)) {
        const Floats8 dr = Positive(Load8(&f.MinRed[k]) - r8) + Positive(r8 - Load8(&f.MaxRed[k]));
        const Floats8 dg = Positive(Load8(&f.MinGreen[k]) - g8) + Positive(g8 - Load8(&f.MaxGreen[k]));
        const Floats8 db = Positive(Load8(&f.MinBlue[k]) - b8) + Positive(b8 - Load8(&f.MaxBlue[k]));
        return dr * dr + dg * dg + db * db;
    };
    const auto blockSums = [&](std::size_t block) __attribute__((always_inline)) {
        const std::size_t j = block * 8;
        const Floats8 dr = Load8(fRed_.data() + j) - r8;
        const Floats8 dg = Load8(fGreen_.data() + j) - g8;
        const Floats8 db = Load8(fBlue_.data() + j) - b8;
        const Floats8 sum = dr * dr + dg * dg + db * db;
        const Ints8 excluded = Load8(fCode_.data() + j) == fail8;
        return reinterpret_cast<Floats8>((reinterpret_cast<Ints8>(sum) & ~excluded) | (excludedSum8 & excluded));
    };

    // The bounds of the level-0 blocks, made for a group of eight when a step first needs them;
    // a group is passed over whole when the bound of its level-1 block rules it out.
    const std::size_t groups = (blocks + 7) / 8;
    alignas(32) float groupBounds[1024 / 64 + 8];
    for (std::size_t g = 0; g < groups; g += 8) {
        const Floats8 bound = boundsOf(fBlocks_[1], g);
        __builtin_memcpy(groupBounds + g, &bound, sizeof bound);
    }
    alignas(32) float bounds[1024 / 8];
    unsigned boundsMade = 0;
    const auto blockBounds = [&](std::size_t k) __attribute__((always_inline)) {
        if ((boundsMade >> (k / 8) & 1u) == 0) {
            boundsMade |= 1u << (k / 8);
            const Floats8 bound = boundsOf(fBlocks_[0], k);
            __builtin_memcpy(bounds + k, &bound, sizeof bound);
        }
        return Load8(bounds + k);
    };

    if (settings_.PenaltyOn) {
        Int record = kNoDistance;
        Int best = 0;
        float threshold = FloatThreshold(Bound(record));
        alignas(32) float sums[8];
        for (std::size_t k = 0; k < blocks; k += 8) {
            if (!(groupBounds[k / 8] < threshold)) continue;
            blockBounds(k);
            for (std::size_t block = k; block < std::min(blocks, k + 8); ++block) {
                if (!(bounds[block] < threshold)) continue;
                const Floats8 blockSum = blockSums(block);
                __builtin_memcpy(sums, &blockSum, sizeof blockSum);
                const std::size_t j = block * 8;
                for (std::size_t lane = 0; lane < 8 && j + lane < n; ++lane) {
                    if (!(sums[lane] < threshold)) continue;
                    record = RoundedRoot(static_cast<Int>(sums[lane]));
                    best = index_[j + lane];
                    threshold = FloatThreshold(Bound(record));
                }
            }
        }
        return best;
    }

    // The smallest sum, starting from the block where the last search ended; a block is
    // visited when its bound is below the smallest sum known at the start of its group.
    const std::size_t first = hintBlock_ < blocks ? hintBlock_ : 0;
    Floats8 smallest8 = blockSums(first);
    float smallest = std::min(SmallestLane(smallest8), kExcludedSum);
    for (std::size_t k = 0; k < blocks; k += 8) {
        if (!(groupBounds[k / 8] < smallest)) continue;
        unsigned visit = LaneBits(blockBounds(k) < Floats8{} + smallest, Kernel{}) & GroupBlocks(k, blocks);
        if (visit == 0) continue;
        for (; visit != 0; visit &= visit - 1) {
            smallest8 = Smaller(smallest8, blockSums(k + static_cast<std::size_t>(std::countr_zero(visit))));
        }
        smallest = std::min(SmallestLane(smallest8), kExcludedSum);
    }
    if (!(smallest < kExcludedSum)) return 0;  // no entry may be accepted

    const Int m = static_cast<Int>(smallest);
    const Int b = RoundedRoot(m);
    if (m >= b * b) {
        const float limit = static_cast<float>(b * b + b);  // sums at most this round to b
        const Floats8 limit8 = Floats8{} + limit;
        for (std::size_t k = 0; k < blocks; k += 8) {
            if (groupBounds[k / 8] > limit) continue;
            for (unsigned visit = LaneBits(blockBounds(k) <= limit8, Kernel{}) & GroupBlocks(k, blocks); visit != 0;
                 visit &= visit - 1) {
                const std::size_t block = k + static_cast<std::size_t>(std::countr_zero(visit));
                const unsigned lanes = LaneBits(blockSums(block) <= limit8, Kernel{});
                if (lanes != 0) {
                    hintBlock_ = block;
                    return index_[block * 8 + static_cast<std::size_t>(std::countr_zero(lanes))];
                }
            }
        }
    } else {
        const float limit = static_cast<float>(b * b);
        const Floats8 limit8 = Floats8{} + limit;
        for (std::size_t k = (groups - 1) * 8 + 8; k > 0;) {
            k -= 8;
            if (!(groupBounds[k / 8] < limit)) continue;
            unsigned visit = LaneBits(blockBounds(k) < limit8, Kernel{}) & GroupBlocks(k, blocks);
            while (visit != 0) {
                const unsigned top = static_cast<unsigned>(std::bit_width(visit)) - 1u;
                visit &= ~(1u << top);
                const std::size_t block = k + top;
                const unsigned lanes = LaneBits(blockSums(block) < limit8, Kernel{});
                if (lanes != 0) {
                    hintBlock_ = block;
                    return index_[block * 8 + static_cast<std::size_t>(std::bit_width(lanes)) - 1];
                }
            }
        }
    }
    return 0;  // not reached: the entry of the smallest sum qualifies
}

Int PaletteMatcher::SearchSquaredFloat(Int R, Int G, Int B) const {
    return SearchSquaredFloatBody<PortableKernel>(R, G, B);
}

#if defined(MOSSWICK_X86)
__attribute__((target("avx2"))) Int PaletteMatcher::SearchSquaredFloatWide(Int R, Int G, Int B) const {
    return SearchSquaredFloatBody<WideKernel>(R, G, B);
}
#else
Int PaletteMatcher::SearchSquaredFloatWide(Int R, Int G, Int B) const {
    return SearchSquaredFloatBody<WideKernel>(R, G, B);
}
#endif
Int PaletteMatcher::SearchSquaredInteger(Int R, Int G, Int B) const {
    const int fail = FailCode(R, G, B);
    Int record = kNoDistance;
    Int best = 0;
    Int threshold = IntegerThreshold(Bound(record));
    const std::size_t n = index_.size();
    const std::size_t blocks = blocks_[0].MinRed.size();
    for (std::size_t big = 0; big * 8 < blocks; ++big) {
        if (SquaredLowerBound(1, big, R, G, B) >= threshold) continue;
        const std::size_t lastBlock = std::min(blocks, big * 8 + 8);
        for (std::size_t block = big * 8; block < lastBlock; ++block) {
            if (SquaredLowerBound(0, block, R, G, B) >= threshold) continue;
            for (std::size_t i = block * 8; i < std::min(n, block * 8 + 8); ++i) {
                const Int dr = red_[i] - R;
                const Int dg = green_[i] - G;
                const Int db = blue_[i] - B;
                const Int sum = dr * dr + dg * dg + db * db;
                if (sum < threshold && code_[i] != fail) {
                    record = RoundedRoot(sum);
                    best = index_[i];
                    threshold = IntegerThreshold(Bound(record));
                }
            }
        }
    }
    return best;
}

Int PaletteMatcher::SearchPowerTable(Int R, Int G, Int B) const {
    const int fail = FailCode(R, G, B);
    Int record = kNoDistance;
    Int best = 0;
    double threshold = SquareThreshold(static_cast<double>(Bound(record)));
    const double* power = power_.data();
    const Int offsetRed = -R - powerLow_;
    const Int offsetGreen = -G - powerLow_;
    const Int offsetBlue = -B - powerLow_;
    const std::size_t n = index_.size();
    const std::size_t blocks = blocks_[0].MinRed.size();
    const bool bounded = powerShape_ != 0;
    for (std::size_t big = 0; big * 8 < blocks; ++big) {
        if (bounded && PowerLowerBound(1, big, R, G, B) >= threshold) continue;
        const std::size_t lastBlock = std::min(blocks, big * 8 + 8);
        for (std::size_t block = big * 8; block < lastBlock; ++block) {
            if (bounded && PowerLowerBound(0, block, R, G, B) >= threshold) continue;
            for (std::size_t i = block * 8; i < std::min(n, block * 8 + 8); ++i) {
                const double sum =
                    power[red_[i] + offsetRed] + power[green_[i] + offsetGreen] + power[blue_[i] + offsetBlue];
                if (sum < threshold && sum >= 0.0 && code_[i] != fail) {
                    record = StoreRealAsInteger(std::sqrt(sum));
                    best = index_[i];
                    threshold = SquareThreshold(static_cast<double>(Bound(record)));
                }
            }
        }
    }
    return best;
}

Int PaletteMatcher::Search(Int R, Int G, Int B) const {
    switch (method_) {
        case Method::SquaredFloat: return wide_ ? SearchSquaredFloatWide(R, G, B) : SearchSquaredFloat(R, G, B);
        case Method::SquaredInteger: return SearchSquaredInteger(R, G, B);
        case Method::PowerTable: return SearchPowerTable(R, G, B);
        case Method::Literal: return MatchPixelReference(R, G, B, *palette_, count_, settings_, allowed_).BestIndex;
        case Method::None: break;
    }
    return 0;
}

Int PaletteMatcher::Match(Int R, Int G, Int B) {
    if (method_ == Method::None) return 0;
    if (R >= low_ && R <= high_ && G >= low_ && G <= high_ && B >= low_ && B <= high_) {
        if (memoMayStop_ && memoLookups_ == kMemoWindow) {
            // A look-up that misses costs about as much as a short search: with fewer than one
            // hit in eight the memory costs more than it saves.
            memoise_ = memoHits_ * 8 >= memoLookups_;
            memoMayStop_ = memoise_;
            memoLookups_ = 0;
            memoHits_ = 0;
        }
        if (!memoise_) return Search(R, G, B);
        ++memoLookups_;
        const std::uint64_t key = PackKey(R, G, B);
        if (const std::int32_t* found = memo_.Find(key)) {
            ++memoHits_;
            return *found;
        }
        const Int best = Search(R, G, B);
        memo_.Insert(key, static_cast<std::int32_t>(best));
        return best;
    }
    // Channels far outside the picture's usual range (a Pixel Color root of a negative sum):
    // the literal search, once per distinct value.
    const std::array<Int, 3> key{R, G, B};
    if (auto found = outliers_.find(key); found != outliers_.end()) return found->second;
    const Int best = MatchPixelReference(R, G, B, *palette_, count_, settings_, allowed_).BestIndex;
    outliers_.emplace(key, static_cast<std::int32_t>(best));
    return best;
}

void MatchPlanes(const PlaneSet& source, Int width, Int height, int swapMode, const PaletteRows& palette,
                 Int count, const MatchSettings& settings, const std::uint8_t* allowed, PaletteMatcher& matcher,
                 EntryIndices& indices, const ColumnCallback& afterColumn, SwappedPixel* lastPixel) {
    // The range of the picture's channels, leaving out values that cannot be packed.
    Int low = std::numeric_limits<Int>::max();
    Int high = std::numeric_limits<Int>::min();
    for (const Plane* plane : {&source.Red, &source.Green, &source.Blue}) {
        for (Int x = 0; x < width; ++x) {
            const auto& column = (*plane)[static_cast<std::size_t>(x)];
            for (Int y = 0; y < height; ++y) {
                const Int v = column[static_cast<std::size_t>(y)];
                if (v < -kKeyLimit || v >= kKeyLimit) continue;
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    matcher.Prepare(palette, count, settings, allowed, low, high, static_cast<std::size_t>(width * height));

    indices.resize(static_cast<std::size_t>(width * height));
    SwappedPixel previous;
    std::int32_t previousIndex = -1;
    for (Int x = 0; x < width; ++x) {
        const auto xi = static_cast<std::size_t>(x);
        const auto& red = source.Red[xi];
        const auto& green = source.Green[xi];
        const auto& blue = source.Blue[xi];
        std::int32_t* out = indices.data() + x * height;
        for (Int y = 0; y < height; ++y) {
            const auto yi = static_cast<std::size_t>(y);
            SwappedPixel px;
            SwapChannels(swapMode, red[yi], green[yi], blue[yi], px.Red, px.Green, px.Blue);
            if (previousIndex < 0 || px.Red != previous.Red || px.Green != previous.Green || px.Blue != previous.Blue) {
                previousIndex = static_cast<std::int32_t>(matcher.Match(px.Red, px.Green, px.Blue));
                previous = px;
            }
            out[y] = previousIndex;
        }
        if (afterColumn) afterColumn(x);
    }
    if (lastPixel != nullptr && width > 0 && height > 0) *lastPixel = previous;
}

}  // namespace engine
