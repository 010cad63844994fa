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
#include <cmath>
#include <limits>

#include "engine/matching.h"
#include "platform/numbers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

constexpr Int kKeyLimit = Int{1} << 20;     // channels packed into a 63-bit key: -2^20 .. 2^20-1
constexpr Int kFloatDifference = 2364;      // 3 * 2364^2 < 2^24: sums of squares exact in float
constexpr Int kPowerTableLimit = Int{1} << 18;
constexpr float kFloatAll = 33554432.0f;    // 2^25, above every exact float sum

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

int ClassOf(Int a, Int b, Int c, Int threshold) {
    // bit 0: first difference, bit 1: second, bit 2: third, each "at most T".
    return (a <= threshold ? 1 : 0) | (b <= threshold ? 2 : 0) | (c <= threshold ? 4 : 0);
}

}  // namespace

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
    count_ = std::clamp<Int>(count, 0, 1024);
    settings_ = settings;
    allowed_ = allowed;
    memo_.Reset(expectedPixels);
    outliers_.clear();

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
        return;
    }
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
    } else {
        method_ = Method::Literal;
    }
}

int PaletteMatcher::FailCode(Int R, Int G, Int B) const {
    if (!settings_.DominantOn) return -1;
    // An entry fails the filter only when all three of its differences disagree with the
    // pixel's: its class is the pixel's class with every bit flipped.
    return ClassOf(WrapSub(B, G), WrapSub(G, R), WrapSub(B, R), settings_.DominantThreshold) ^ 7;
}

Int PaletteMatcher::Bound(Int record) const {
    return settings_.PenaltyOn ? WrapAdd(record, settings_.PenaltyTolerance) : record;
}

Int PaletteMatcher::SearchSquaredFloat(Int R, Int G, Int B) const {
    const int fail = FailCode(R, G, B);
    Int record = kNoDistance;
    Int best = 0;
    float threshold = FloatThreshold(Bound(record));
    const std::size_t n = fRed_.size();
    const float* fr = fRed_.data();
    const float* fg = fGreen_.data();
    const float* fb = fBlue_.data();
    const std::int32_t* fc = fCode_.data();
    const auto accept = [&](std::size_t i, float sum) {
        record = StoreRealAsInteger(std::sqrt(static_cast<double>(sum)));
        best = index_[i];
        threshold = FloatThreshold(Bound(record));
    };
#if defined(__SSE2__)
    const __m128 r4 = _mm_set1_ps(static_cast<float>(R));
    const __m128 g4 = _mm_set1_ps(static_cast<float>(G));
    const __m128 b4 = _mm_set1_ps(static_cast<float>(B));
    const __m128i fail4 = _mm_set1_epi32(fail);
    __m128 threshold4 = _mm_set1_ps(threshold);
    for (std::size_t j = 0; j < n; j += 4) {
        const __m128 dr = _mm_sub_ps(_mm_loadu_ps(fr + j), r4);
        const __m128 dg = _mm_sub_ps(_mm_loadu_ps(fg + j), g4);
        const __m128 db = _mm_sub_ps(_mm_loadu_ps(fb + j), b4);
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
        const __m128i excluded =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fc + j)), fail4);
        const int mask = _mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(excluded), _mm_cmplt_ps(sum, threshold4)));
        if (mask == 0) continue;
        alignas(16) float sums[4];
        _mm_store_ps(sums, sum);
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const std::size_t i = j + lane;
            if (i >= index_.size() || fc[i] == fail || !(sums[lane] < threshold)) continue;
            accept(i, sums[lane]);
        }
        threshold4 = _mm_set1_ps(threshold);
    }
#else
    for (std::size_t i = 0; i < index_.size(); ++i) {
        const float dr = fr[i] - static_cast<float>(R);
        const float dg = fg[i] - static_cast<float>(G);
        const float db = fb[i] - static_cast<float>(B);
        const float sum = dr * dr + dg * dg + db * db;
        if (sum < threshold && fc[i] != fail) accept(i, sum);
    }
    (void)n;
#endif
    return best;
}

Int PaletteMatcher::SearchSquaredInteger(Int R, Int G, Int B) const {
    const int fail = FailCode(R, G, B);
    Int record = kNoDistance;
    Int best = 0;
    Int threshold = IntegerThreshold(Bound(record));
    for (std::size_t i = 0; i < index_.size(); ++i) {
        const Int dr = red_[i] - R;
        const Int dg = green_[i] - G;
        const Int db = blue_[i] - B;
        const Int sum = dr * dr + dg * dg + db * db;
        if (sum < threshold && code_[i] != fail) {
            record = StoreRealAsInteger(std::sqrt(static_cast<double>(sum)));
            best = index_[i];
            threshold = IntegerThreshold(Bound(record));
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
    for (std::size_t i = 0; i < n; ++i) {
        const double sum = power[red_[i] + offsetRed] + power[green_[i] + offsetGreen] + power[blue_[i] + offsetBlue];
        if (sum < threshold && sum >= 0.0 && code_[i] != fail) {
            record = StoreRealAsInteger(std::sqrt(sum));
            best = index_[i];
            threshold = SquareThreshold(static_cast<double>(Bound(record)));
        }
    }
    return best;
}

Int PaletteMatcher::Search(Int R, Int G, Int B) const {
    switch (method_) {
        case Method::SquaredFloat: return SearchSquaredFloat(R, G, B);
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
        const std::uint64_t key = PackKey(R, G, B);
        if (const std::int32_t* found = memo_.Find(key)) return *found;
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
                 std::vector<std::int32_t>& indices, const ColumnCallback& afterColumn, SwappedPixel* lastPixel) {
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
