/*
 * Runs the edge pre-filter on the three colour planes. ApplyEdgeFilterToPlanes maps the divisor to
 * one of seventeen instances of a templated per-plane loop, then runs it on red, green and blue in
 * turn. Each instance walks the plane column by column and updates pixels in place. Because of
 * that order, a pixel's right, lower and lower-right neighbours are still unfiltered when it is
 * read.
 */
#include "engine/edge_filter.h"

#include <cstddef>

namespace engine {

namespace {

// One plane. With K from 1 to 16 (every reachable divisor) the divisions are by constants,
// which the compiler makes into multiplications with the same quotients; K = 0 takes the
// divisor `k` as given (the negative divisors of levels above 86), dividing with wrap-around.
template <Int K>
void FilterPlane(Plane& f, Int width, Int height, Int k) {
    const Int divisor = K != 0 ? K : k;
    // The diagonal divisor is 8 more, so the diagonal push is weaker: with k = 8, the right and
    // lower differences divide by 8 and the diagonal one by 16.
    const Int diagonalDivisor = K != 0 ? K + 8 : k + 8;
    for (Int x = 1; x < width; ++x) {
        auto& column = f[static_cast<std::size_t>(x)];
        const bool rightInside = x + 1 < width;
        const auto* right = rightInside ? &f[static_cast<std::size_t>(x + 1)] : nullptr;
        for (Int y = 1; y < height; ++y) {
            const auto yi = static_cast<std::size_t>(y);
            const bool belowInside = y + 1 < height;
            const Int rightValue = rightInside ? (*right)[yi] : 0;
            const Int belowValue = belowInside ? column[yi + 1] : 0;
            const Int diagonalValue = (rightInside && belowInside) ? (*right)[yi + 1] : 0;
            Int v = column[yi];
            if constexpr (K != 0) {
                // The three pushes compound: v = 100, right = 60, k = 4 gives 100 + 40/4 = 110,
                // and the lower neighbour is then compared with 110.
                v = WrapAdd(v, WrapSub(v, rightValue) / divisor);
                v = WrapAdd(v, WrapSub(v, belowValue) / divisor);
                v = WrapAdd(v, WrapSub(v, diagonalValue) / diagonalDivisor);
            } else {
                v = WrapAdd(v, WrapDiv(WrapSub(v, rightValue), divisor));
                v = WrapAdd(v, WrapDiv(WrapSub(v, belowValue), divisor));
                v = WrapAdd(v, WrapDiv(WrapSub(v, diagonalValue), diagonalDivisor));
            }
            // The clamp comes only after all three pushes, so an intermediate value may leave
            // 0..255.
            if (v > 255) v = 255;
            if (v < 0) v = 0;
            column[yi] = v;
        }
    }
}

using FilterFunction = void (*)(Plane&, Int, Int, Int);
constexpr FilterFunction kFilters[17] = {
    FilterPlane<0>,  FilterPlane<1>,  FilterPlane<2>,  FilterPlane<3>,  FilterPlane<4>,  FilterPlane<5>,
    FilterPlane<6>,  FilterPlane<7>,  FilterPlane<8>,  FilterPlane<9>,  FilterPlane<10>, FilterPlane<11>,
    FilterPlane<12>, FilterPlane<13>, FilterPlane<14>, FilterPlane<15>, FilterPlane<16>};

}  // namespace

void ApplyEdgeFilterToPlanes(PlaneSet& planes, Int width, Int height, Int divisor) {
    // A divisor of 0 becomes 1. Any divisor outside 1..16 goes to instance 0, which still receives
    // the value as k.
    const Int k = divisor == 0 ? 1 : divisor;
    const FilterFunction filter = k >= 1 && k <= 16 ? kFilters[k] : kFilters[0];
    filter(planes.Red, width, height, k);
    filter(planes.Green, width, height, k);
    filter(planes.Blue, width, height, k);
}

}  // namespace engine
