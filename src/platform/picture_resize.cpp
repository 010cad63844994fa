// Resizing pictures: smooth (area average when shrinking, bilinear when enlarging, chosen
// per axis) and nearest neighbour.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/picture.h"

namespace {

// How one output sample along an axis is made from source samples.
struct Tap {
    // Index of a source sample along the axis.
    std::int64_t Source;
    // The weights of one output sample's taps add up to about 1: the overlaps divided by the scale
    // when shrinking, or 1 - f and f when enlarging.
    double Weight;
};
struct AxisWeights {
    std::vector<std::size_t> Start;  // index of the first tap of each output sample; one extra at the end
    // The taps of output sample i are Taps[Start[i]] up to Taps[Start[i + 1] - 1].
    std::vector<Tap> Taps;
};

// Shrinking 5 to 2 gives scale 2.5. Sample 0 spans [0, 2.5), so its taps are sources 0, 1, 2 with
// weights 0.4, 0.4, 0.2; sample 1 gets sources 2, 3, 4 with 0.2, 0.4, 0.4. Enlarging 2 to 4 gives
// positions -0.25 (clamped to 0), 0.25, 0.75 and 1.25 (clamped to 1). Samples 0 and 3 therefore
// copy a single source, and samples 1 and 2 mix sources 0 and 1 as 0.75/0.25 and 0.25/0.75.
AxisWeights MakeAxisWeights(std::int64_t from, std::int64_t to) {
    AxisWeights w;
    w.Start.reserve(static_cast<std::size_t>(to) + 1);
    const double scale = static_cast<double>(from) / static_cast<double>(to);
    for (std::int64_t i = 0; i < to; ++i) {
        w.Start.push_back(w.Taps.size());
        if (from == to) {
            w.Taps.push_back({i, 1.0});
        } else if (to < from) {
            // Area average: output sample i covers the source span [i * scale, (i + 1) * scale).
            const double left = static_cast<double>(i) * scale;
            const double right = static_cast<double>(i + 1) * scale;
            std::int64_t first = static_cast<std::int64_t>(std::floor(left));
            std::int64_t last = static_cast<std::int64_t>(std::ceil(right)) - 1;
            // Rounding at the span edges could reach outside the source; the clamps keep both ends
            // in [0, from - 1] with last never below first.
            first = std::clamp<std::int64_t>(first, 0, from - 1);
            last = std::clamp<std::int64_t>(last, first, from - 1);
            for (std::int64_t s = first; s <= last; ++s) {
                const double overlap = std::min(right, static_cast<double>(s + 1)) - std::max(left, static_cast<double>(s));
                // A source sample touched only at an edge has zero overlap and gets no tap.
                if (overlap > 0) w.Taps.push_back({s, overlap / scale});
            }
        } else {
            // Bilinear between the two nearest source samples, centres aligned.
            double position = (static_cast<double>(i) + 0.5) * scale - 0.5;
            position = std::clamp(position, 0.0, static_cast<double>(from - 1));
            const std::int64_t left = static_cast<std::int64_t>(std::floor(position));
            const double fraction = position - static_cast<double>(left);
            // At the last source sample left + 1 would be out of range, and with fraction 0 the
            // neighbour adds nothing, so either case gets one full-weight tap.
            if (fraction > 0 && left + 1 < from) {
                w.Taps.push_back({left, 1.0 - fraction});
                w.Taps.push_back({left + 1, fraction});
            } else {
                w.Taps.push_back({left, 1.0});
            }
        }
    }
    // The extra Start entry closes the last output sample's tap range.
    w.Start.push_back(w.Taps.size());
    return w;
}

std::uint32_t StoreChannel(double value) {
    const double rounded = std::nearbyint(value);
    // Clamping after rounding catches sums that overshoot a little, such as 255.0000001 from
    // weights whose sum is slightly above 1.
    return static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 255.0));
}

bool SizeAcceptable(std::int64_t width, std::int64_t height) {
    // Each side is checked before the product, so the product is taken only of sides no larger
    // than kMaxPicturePixels.
    return width >= 1 && height >= 1 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
           width * height <= kMaxPicturePixels;
}

bool HasPixels(const Picture& p) {
    return p.Width > 0 && p.Height > 0 && p.Pixels.size() == static_cast<std::size_t>(p.Width * p.Height);
}

Picture Transpose(const Picture& source) {
    Picture result;
    result.Width = source.Height;
    result.Height = source.Width;
    result.Pixels.resize(source.Pixels.size());
    for (std::int64_t y = 0; y < source.Height; ++y) {
        // Source pixel (x, y) becomes result pixel (y, x), which swaps the two axes.
        for (std::int64_t x = 0; x < source.Width; ++x) result.At(y, x) = source.At(x, y);
    }
    return result;
}

// Horizontal pass first, into reals of width by source height, then the vertical pass.
Picture ResizeAcrossThenDown(const Picture& source, std::int64_t width, std::int64_t height) {
    const AxisWeights across = MakeAxisWeights(source.Width, width);
    const AxisWeights down = MakeAxisWeights(source.Height, height);

    // Three doubles per pixel, holding unrounded channel sums for the new width at the source
    // height.
    std::vector<double> middle(static_cast<std::size_t>(width * source.Height) * 3);
    for (std::int64_t y = 0; y < source.Height; ++y) {
        const std::uint32_t* row = source.Pixels.data() + y * source.Width;
        double* out = middle.data() + static_cast<std::size_t>(y * width) * 3;
        for (std::int64_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (std::size_t t = across.Start[x]; t < across.Start[x + 1]; ++t) {
                const std::uint32_t c = row[across.Taps[t].Source];
                const double weight = across.Taps[t].Weight;
                r += weight * static_cast<double>(ColorRed(c));
                g += weight * static_cast<double>(ColorGreen(c));
                b += weight * static_cast<double>(ColorBlue(c));
            }
            out[3 * x] = r;
            out[3 * x + 1] = g;
            out[3 * x + 2] = b;
        }
    }

    Picture result;
    result.Width = width;
    result.Height = height;
    result.Pixels.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (std::size_t t = down.Start[y]; t < down.Start[y + 1]; ++t) {
                // Row Source of the intermediate at column x, with three doubles per entry.
                const double* in = middle.data() + static_cast<std::size_t>(down.Taps[t].Source * width + x) * 3;
                const double weight = down.Taps[t].Weight;
                r += weight * in[0];
                g += weight * in[1];
                b += weight * in[2];
            }
            // Rounding and clamping happen only here, so the first pass loses no precision.
            result.At(x, y) = PackColor(StoreChannel(r), StoreChannel(g), StoreChannel(b));
        }
    }
    return result;
}

}  // namespace

Picture ResizeSmooth(const Picture& source, std::int64_t width, std::int64_t height) {
    // An unacceptable target size or a source without valid pixels returns a copy of the source.
    if (!SizeAcceptable(width, height) || !HasPixels(source)) return source;
    if (width == source.Width && height == source.Height) return source;
    // The pass between the two axes holds reals; take the order that keeps it small.
    if (source.Width * height < width * source.Height) {
        return Transpose(ResizeAcrossThenDown(Transpose(source), height, width));
    }
    return ResizeAcrossThenDown(source, width, height);
}

Picture ResizeNearest(const Picture& source, std::int64_t width, std::int64_t height) {
    if (!SizeAcceptable(width, height) || !HasPixels(source)) return source;
    if (width == source.Width && height == source.Height) return source;
    Picture result;
    result.Width = width;
    result.Height = height;
    result.Pixels.resize(static_cast<std::size_t>(width * height));
    // The source sample whose span holds the centre of the output sample. Sizes are at most
    // 10^8, so the products stay far inside 64 bits.
    std::vector<std::int64_t> column(static_cast<std::size_t>(width));
    // Integer form of the centre mapping: for source width 3 and target width 2, x = 0 gives 1 * 3
    // / 4 = 0 and x = 1 gives 3 * 3 / 4 = 2. The min keeps the index at source.Width - 1 or below.
    for (std::int64_t x = 0; x < width; ++x) column[x] = std::min((2 * x + 1) * source.Width / (2 * width), source.Width - 1);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t sy = std::min((2 * y + 1) * source.Height / (2 * height), source.Height - 1);
        const std::uint32_t* row = source.Pixels.data() + sy * source.Width;
        for (std::int64_t x = 0; x < width; ++x) result.At(x, y) = row[column[x]];
    }
    return result;
}

void ScaleImageSmooth(std::int64_t id, std::int64_t width, std::int64_t height) {
    // Mode 0 means smooth.
    ScaleImageWithMode(id, width, height, 0);
}

void ScaleImageWithMode(std::int64_t id, std::int64_t width, std::int64_t height, std::int64_t mode) {
    Picture* picture = GetNativeImageHandle(id);
    // A missing picture, an unacceptable size or a picture without valid pixels is ignored without
    // any report.
    if (picture == nullptr || !SizeAcceptable(width, height) || !HasPixels(*picture)) return;
    if (picture->Width == width && picture->Height == height) return;
    try {
        // Any non-zero mode means nearest neighbour. The resized picture is fully built before it
        // replaces the old one, so running out of memory leaves the old picture intact.
        Picture resized = mode == 0 ? ResizeSmooth(*picture, width, height) : ResizeNearest(*picture, width, height);
        *picture = std::move(resized);
    } catch (const std::bad_alloc&) {
        // Not enough memory for the new size: the picture stays as it was.
    }
}
