/*
 * Plots converted colour planes into a picture and works out the size at which that picture is
 * shown against a native resolution. PlotOutputPlanes walks columns outer and rows inner. It asks
 * GridPlotsPixel whether each pixel is plotted. For corruption levels 1..4 it draws a value
 * bounded by CorruptionRangeForLevel and lets CorruptionBlackens decide whether the pixel is
 * written black. FitToNativeSize is separate from the plotting: it starts from the previous fit,
 * scales an overflowing picture down to the native size keeping its proportions, and passes every
 * computed side through FitSide, so none is below 1.
 */
#include "engine/plotting.h"

#include <cmath>

#include "pictures/numbers.h"

namespace engine {

bool GridPlotsPixel(int gridMode, Int x, Int y) {
    switch (gridMode) {
        // Modes 2..5 keep only pixels whose x and y are both multiples of the mode. For example,
        // mode 3 plots (0,0), (3,0), (0,3) and so on, one pixel in nine.
        case 2: case 3: case 4: case 5: return x % gridMode == 0 && y % gridMode == 0;
        case 6: return y % 2 == 0;
        default: return true;
    }
}

int CorruptionRangeForLevel(int corruptionLevel) {
    switch (corruptionLevel) {
        case 1: return 50;
        case 2: return 30;
        case 3: return 15;
        case 4: return 5;
        default: return 0;
    }
}

bool CorruptionBlackens(int gridMode, int corruptionLevel, Int draw) {
    if (corruptionLevel < 1 || corruptionLevel > 4) return false;
    // At levels 1..3 the grid modes blacken on 10, which lies inside their ranges (50, 30, 15).
    // Level 4 (range 5) and the non-grid modes fall through to 3.
    if (gridMode >= 2 && gridMode <= 6 && corruptionLevel != 4) return draw == 10;
    return draw == 3;
}

void PlotOutputPlanes(const PlaneSet& output, Int width, Int height, int gridMode, int corruptionLevel,
                      const CorruptionDraw& draw, Picture& target, Int* lastDraw) {
    const bool corrupt = corruptionLevel >= 1 && corruptionLevel <= 4;
    const Int range = CorruptionRangeForLevel(corruptionLevel);
    // The fast path covers the case with no corruption and no mask, where every pixel is plotted.
    // The bounds check is made once for the whole block, so it is taken only when the picture is
    // at least width by height.
    if (!corrupt && (gridMode < 2 || gridMode > 6) && width <= target.Width && height <= target.Height) {
        for (Int x = 0; x < width; ++x) {
            const auto& red = output.Red[static_cast<std::size_t>(x)];
            const auto& green = output.Green[static_cast<std::size_t>(x)];
            const auto& blue = output.Blue[static_cast<std::size_t>(x)];
            for (Int y = 0; y < height; ++y) {
                const auto yi = static_cast<std::size_t>(y);
                target.At(x, y) = PackColor(red[yi], green[yi], blue[yi]);
            }
        }
        return;
    }
    for (Int x = 0; x < width; ++x) {
        const auto xi = static_cast<std::size_t>(x);
        for (Int y = 0; y < height; ++y) {
            if (!GridPlotsPixel(gridMode, x, y)) continue;
            const auto yi = static_cast<std::size_t>(y);
            std::uint32_t colour = PackColor(output.Red[xi][yi], output.Green[xi][yi], output.Blue[xi][yi]);
            if (corrupt) {
                // A draw is made only for plotted pixels, so the grid mode changes how many draws
                // a picture consumes. With an empty draw the value is 0, which matches neither 3
                // nor 10 and so never blackens.
                const Int value = draw ? draw(range) : 0;
                // This is overwritten at each plotted pixel, so it ends holding the draw of the
                // last plotted pixel.
                if (lastDraw != nullptr) *lastDraw = value;
                if (CorruptionBlackens(gridMode, corruptionLevel, value)) colour = 0;
            }
            // Pixels outside the target still consume their draw but are not written.
            if (x < target.Width && y < target.Height) target.At(x, y) = colour;
        }
    }
}

namespace {
// A size computed in double precision, truncated, and stored as a 32-bit float; never below 1.
float FitSide(double value) {
    // Truncation, then a floor of 1. For example, 0.7 becomes 1 and 266.67 becomes 266.
    const Int side = TruncateToInteger(value);
    return static_cast<float>(side < 1 ? 1 : side);
}
}  // namespace

DisplayFit FitToNativeSize(Int width, Int height, Int nativeWidth, Int nativeHeight, bool fitAsked,
                           DisplayFit previous) {
    // Width and Height start from the previous fit. A non-square picture with no fit asked
    // therefore returns them unchanged, with Resize false.
    DisplayFit fit = previous;
    fit.Resize = false;
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    const double nw = static_cast<double>(nativeWidth);
    const double nh = static_cast<double>(nativeHeight);
    // A square picture takes the native size here. With a fit asked, the branches below may
    // overwrite it.
    if (width == height) {
        fit.Width = static_cast<float>(nativeWidth);
        fit.Height = static_cast<float>(nativeHeight);
    }
    if (!fitAsked) return fit;
    fit.Resize = true;
    // A side equal to the native side counts as fitting when the picture is not square; a
    // square picture larger than the native size in one direction keeps the native size.
    const bool square = width == height;
    if (width <= nativeWidth && height <= nativeHeight) {
        fit.Width = static_cast<float>(width);
        fit.Height = static_cast<float>(height);
    } else if (width > nativeWidth && (height < nativeHeight || (height == nativeHeight && !square))) {
        fit.Width = FitSide(nw);
        fit.Height = FitSide(h / (w / nw));
    } else if (height > nativeHeight && (width < nativeWidth || (width == nativeWidth && !square))) {
        fit.Width = FitSide(nh / (h / w));
        fit.Height = FitSide(nh);
    } else if (square) {
        // Square and larger than the native size: the native size itself.
        fit.Width = FitSide(nw);
        fit.Height = FitSide(nh);
    } else if (width > height) {
        fit.Width = FitSide(nw);
        fit.Height = FitSide(h / (w / nw));
        if (fit.Height > static_cast<float>(nativeHeight)) {
            fit.Width = FitSide(static_cast<double>(fit.Width) / (static_cast<double>(fit.Height) / nh));
            fit.Height = FitSide(nh);
        }
    } else {
        fit.Width = FitSide(nh / (h / w));
        fit.Height = FitSide(nh);
        if (fit.Width > static_cast<float>(nativeWidth)) {
            fit.Height = FitSide(static_cast<double>(fit.Height) / (static_cast<double>(fit.Width) / nw));
            fit.Width = FitSide(nw);
        }
    }
    return fit;
}

}  // namespace engine
