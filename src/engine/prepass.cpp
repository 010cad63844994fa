/*
 * Turns each source colour into three plane values. The colour is split into channels, optionally
 * mixed by proximity, shifted by the light offset, optionally combined pairwise by a power norm
 * (Pixel Color modes 2..4), and optionally pushed by the dark step and clamped. PreprocessPicture
 * walks columns outer and rows inner, reading pixels beyond the picture as 0. For the norm modes
 * it caches results per colour in the caller's memo, with a shortcut for a colour equal to the
 * previous pixel's. PreprocessPictureReference walks the same way but computes every pixel afresh.
 * Both call the column callback after each column.
 */
#include "engine/prepass.h"

#include <cmath>

#include "pictures/numbers.h"

namespace engine {

namespace {

// The cube-root exponent for mode 3, applied through RaiseToPower.
constexpr double kCubeRootExponent = 0.3333333333333333;

// The Pixel Color norm of two channels for modes 2..4 (mode 1 is the channel itself).
Int PairNorm(int mode, Int a, Int b) {
    const double x = static_cast<double>(a);
    const double y = static_cast<double>(b);
    switch (mode) {
        // Mode 2 is the Euclidean norm of the two channels; for example, 3 and 4 give 5. Modes 3
        // and 4 use cubes and fourth powers with the matching root.
        case 2: return StoreRealAsInteger(std::sqrt(RaiseToPower(x, 2.0) + RaiseToPower(y, 2.0)));
        case 3: return StoreRealAsInteger(RaiseToPower(RaiseToPower(x, 3.0) + RaiseToPower(y, 3.0), kCubeRootExponent));
        case 4: return StoreRealAsInteger(RaiseToPower(RaiseToPower(x, 4.0) + RaiseToPower(y, 4.0), 0.25));
        default: return a;
    }
}

// A plane value above 127 moves the channel up by the step, and any other value moves it down. For
// example, plane 200, channel 100 and step 20 give 120. The caller clamps the result.
Int DarkPush(Int processed, Int channel, Int step) {
    return processed > 127 ? WrapAdd(channel, step) : WrapSub(channel, step);
}

Int Clamp255(Int value) {
    if (value > 255) value = 255;
    if (value < 0) value = 0;
    return value;
}

std::uint32_t SourcePixel(const Picture& source, Int x, Int y) {
    if (x < source.Width && y < source.Height) return source.At(x, y);
    return 0;
}

}  // namespace

PrepassPixel PreprocessPixel(std::uint32_t packed, const PrepassSettings& settings) {
    PrepassPixel px;
    // Split by truncating division, as the packed value is read.
    const Int c = static_cast<Int>(packed);
    // Example: c = 3 * 65536 + 2 * 256 + 1 gives blue 3, green 2 and red 1.
    Int blue = c / 65536;
    Int green = (c - blue * 65536) / 256;
    Int red = c - blue * 65536 - green * 256;

    if (settings.ProximityOn) {
        const double d = static_cast<double>(settings.ProximityDivisor);
        blue = TruncateToInteger(static_cast<double>(2 * blue + 2 * green) / d);
        green = TruncateToInteger(static_cast<double>(2 * green + 2 * red) / d);
        red = TruncateToInteger(static_cast<double>(2 * red + 2 * blue) / d);
    }
    // The Pixel fields keep the channels after proximity but before the light offset.
    px.PixelRed = red;
    px.PixelGreen = green;
    px.PixelBlue = blue;

    const Int r = WrapAdd(red, settings.LightOffset);
    const Int g = WrapAdd(green, settings.LightOffset);
    const Int b = WrapAdd(blue, settings.LightOffset);
    const int mode = settings.PixelColorMode;
    // Each plane pairs a channel with the next one cyclically: red with green, green with blue,
    // and blue with red.
    if (mode >= 2 && mode <= 4) {
        px.PlaneRed = PairNorm(mode, r, g);
        px.PlaneGreen = PairNorm(mode, g, b);
        px.PlaneBlue = PairNorm(mode, b, r);
    } else {
        px.PlaneRed = r;
        px.PlaneGreen = g;
        px.PlaneBlue = b;
    }

    if (settings.DarkDifferenceOn) {
        // The push is applied to the proximity channels, not the offset ones. Only this branch
        // clamps to 0..255, so without it the planes may hold values outside that range.
        px.PlaneRed = Clamp255(DarkPush(px.PlaneRed, red, settings.DarkStep));
        px.PlaneGreen = Clamp255(DarkPush(px.PlaneGreen, green, settings.DarkStep));
        px.PlaneBlue = Clamp255(DarkPush(px.PlaneBlue, blue, settings.DarkStep));
    }
    return px;
}

void PreprocessPicture(const Picture& source, Int width, Int height, const PrepassSettings& settings,
                       PlaneSet& target, PrepassMemo& memo, const ColumnCallback& afterColumn,
                       PrepassPixel* last) {
    // The norms of Pixel Color cost several powers per pixel: those results are kept per
    // distinct source colour. The plain channel arithmetic is cheaper than a lookup.
    const bool memoise = settings.PixelColorMode >= 2 && settings.PixelColorMode <= 4;
    // The memo is reset with the pass's pixel count before any lookup.
    if (memoise) memo.Reset(static_cast<std::size_t>(width * height));

    PrepassPixel px;
    std::uint32_t previous = 0;
    bool havePrevious = false;
    for (Int x = 0; x < width; ++x) {
        auto& red = target.Red[static_cast<std::size_t>(x)];
        auto& green = target.Green[static_cast<std::size_t>(x)];
        auto& blue = target.Blue[static_cast<std::size_t>(x)];
        for (Int y = 0; y < height; ++y) {
            const std::uint32_t c = SourcePixel(source, x, y);
            if (!memoise) {
                px = PreprocessPixel(c, settings);
            } else if (!havePrevious || c != previous) {
                // Adding one keeps every key above 0; colour 0 gets key 1.
                const std::uint64_t key = static_cast<std::uint64_t>(c) + 1;
                if (const PrepassPixel* found = memo.Find(key)) {
                    px = *found;
                } else {
                    px = PreprocessPixel(c, settings);
                    memo.Insert(key, px);
                }
                previous = c;
                havePrevious = true;
            }
            const auto yi = static_cast<std::size_t>(y);
            red[yi] = px.PlaneRed;
            green[yi] = px.PlaneGreen;
            blue[yi] = px.PlaneBlue;
        }
        if (afterColumn) afterColumn(x);
    }
    // The last pixel is only written when at least one pixel was processed. Otherwise the caller's
    // values are kept.
    if (last != nullptr && width > 0 && height > 0) *last = px;
}

void PreprocessPictureReference(const Picture& source, Int width, Int height, const PrepassSettings& settings,
                                PlaneSet& target, const ColumnCallback& afterColumn) {
    // This gives the same planes as the memoised pass for the same settings.
    for (Int x = 0; x < width; ++x) {
        for (Int y = 0; y < height; ++y) {
            const PrepassPixel px = PreprocessPixel(SourcePixel(source, x, y), settings);
            target.Red[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = px.PlaneRed;
            target.Green[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = px.PlaneGreen;
            target.Blue[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = px.PlaneBlue;
        }
        if (afterColumn) afterColumn(x);
    }
}

}  // namespace engine
