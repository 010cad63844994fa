#include "engine/edge_filter.h"

#include <cstddef>

namespace engine {

namespace {

void FilterPlane(Plane& f, Int width, Int height, Int k) {
    const Int k8 = k + 8;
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
            v = WrapAdd(v, WrapSub(v, rightValue) / k);
            v = WrapAdd(v, WrapSub(v, belowValue) / k);
            v = WrapAdd(v, WrapSub(v, diagonalValue) / k8);
            if (v > 255) v = 255;
            if (v < 0) v = 0;
            column[yi] = v;
        }
    }
}

}  // namespace

void ApplyEdgeFilterToPlanes(PlaneSet& planes, Int width, Int height, Int divisor) {
    const Int k = divisor < 1 ? 1 : divisor;
    FilterPlane(planes.Red, width, height, k);
    FilterPlane(planes.Green, width, height, k);
    FilterPlane(planes.Blue, width, height, k);
}

}  // namespace engine
