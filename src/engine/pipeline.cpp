/*
 * Runs the steps of one conversion over plane arrays: the first pass (pre-processing, then the
 * edge filter on the Dithering path), a matching pass or the quantiser, the entry colours and the
 * plot. Conversion derives the effect parameters once, in its constructor, and builds the pre-pass
 * and match settings from them on each call. The literal flag switches the pre-pass and the search
 * to their reference forms, and both fill the same index array of the workspace. MatchEntries must
 * run before WriteEntryColours, which reuses that pass's indices and size. Progress goes to an
 * optional ConversionProgress, as one BeginPass per pass and one call per finished column.
 */
#include "engine/pipeline.h"

#include <algorithm>

#include "engine/edge_filter.h"
#include "engine/quantiser.h"

namespace engine {

PrepassSettings MakePrepassSettings(const EffectParameters& parameters, const ConversionSettings& settings) {
    PrepassSettings p;
    p.LightOffset = parameters.LightOffset;
    p.DarkStep = parameters.DarkStep;
    p.ProximityDivisor = parameters.ProximityDivisor;
    p.ProximityOn = settings.ProximityOn;
    p.DarkDifferenceOn = settings.DarkDifferenceOn;
    p.PixelColorMode = settings.PixelColorMode;
    return p;
}

MatchSettings MakeMatchSettings(const EffectParameters& parameters, const ConversionSettings& settings) {
    MatchSettings m;
    m.DistanceExponent = parameters.DistanceExponent;
    m.PenaltyTolerance = parameters.PenaltyTolerance;
    m.DominantThreshold = parameters.DominantThreshold;
    m.PenaltyOn = settings.PenaltySaturationOn;
    m.DominantOn = settings.DominantColorBox;
    return m;
}

// The first pass says Decrypting without Dithering and Analyzing with it; the other labels differ
// by path only in the leading space.
std::string FirstPassLabel(bool ditheringOn) { return ditheringOn ? " Analyzing... " : " Decrypting... "; }
std::string MatchPassLabel(bool ditheringOn) { return ditheringOn ? "Converting... " : " Converting... "; }
std::string CountPassLabel(bool ditheringOn) { return ditheringOn ? "Analyzing... " : " Analyzing... "; }

Conversion::Conversion(const ConversionSettings& settings, ConversionWorkspace& workspace,
                       ConversionProgress* progress, bool literal)
    : settings_(settings),
      parameters_(ComputeParameters(settings.Levels)),
      workspace_(workspace),
      progress_(progress),
      literal_(literal) {}

// An absent progress gives an empty callback, which the passes test before calling it. The lambda
// copies the pointer, so it does not refer to this Conversion.
ColumnCallback Conversion::ColumnReport() const {
    if (progress_ == nullptr) return {};
    ConversionProgress* progress = progress_;
    return [progress](Int x) { progress->PassColumnDone(x); };
}

void Conversion::Begin(const std::string& label, bool freshDisplay) const {
    if (progress_ != nullptr) progress_->BeginPass(label, freshDisplay);
}

void Conversion::ReadSource(const Picture& source, Int width, Int height, const PrepassSettings& prepass,
                            PlaneSet& target, const std::string& label, SwappedPixel* last) {
    Begin(label, true);
    PrepassPixel pixel;
    // The reference pre-pass gives no last pixel, so it is recomputed here from the bottom-right
    // pixel, with 0 for a position beyond the source picture.
    if (literal_) {
        PreprocessPictureReference(source, width, height, prepass, target, ColumnReport());
        if (width > 0 && height > 0) {
            const Int x = width - 1, y = height - 1;
            pixel = PreprocessPixel(x < source.Width && y < source.Height ? source.At(x, y) : 0, prepass);
        }
    } else {
        PreprocessPicture(source, width, height, prepass, target, workspace_.Prepass, ColumnReport(), &pixel);
    }
    // A pass over an empty picture leaves `last` untouched.
    if (last != nullptr && width > 0 && height > 0) *last = SwappedPixel{pixel.PixelRed, pixel.PixelGreen, pixel.PixelBlue};
}

void Conversion::FilterEdges(PlaneSet& planes, Int width, Int height) const {
    ApplyEdgeFilterToPlanes(planes, width, height, parameters_.DitherDivisor);
}

void Conversion::ReadAndFilter(const Picture& source, Int width, Int height, PlaneSet& work, SwappedPixel* last) {
    ReadSource(source, width, height, Prepass(), work, FirstPassLabel(settings_.DitheringOn), last);
    // The edge filter works on the pre-processed planes, so it must follow the read; its divisor
    // comes from DitherDivisorFromLevel, which never returns 0.
    if (settings_.DitheringOn) FilterEdges(work, width, height);
}

const EntryIndices& Conversion::MatchEntries(const PlaneSet& source, Int width, Int height,
                                             const PaletteRows& palette, Int count, const MatchSettings& match,
                                             const std::uint8_t* allowed, const std::string& label,
                                             bool freshDisplay, SwappedPixel* last) {
    Begin(label, freshDisplay);
    // The size is kept for WriteEntryColours, which takes no size of its own.
    lastWidth_ = width;
    lastHeight_ = height;
    if (literal_) {
        MatchPlanesReference(source, width, height, settings_.SwapMode, palette, count, match, allowed,
                             workspace_.Indices, ColumnReport());
        // The reference search reports no last pixel, so the bottom-right pixel is swapped here
        // the same way the search swapped it.
        if (last != nullptr && width > 0 && height > 0) {
            const auto x = static_cast<std::size_t>(width - 1), y = static_cast<std::size_t>(height - 1);
            SwapChannels(settings_.SwapMode, source.Red[x][y], source.Green[x][y], source.Blue[x][y], last->Red,
                         last->Green, last->Blue);
        }
    } else {
        MatchPlanes(source, width, height, settings_.SwapMode, palette, count, match, allowed, workspace_.Matcher,
                    workspace_.Indices, ColumnReport(), last);
    }
    // This is a reference into the workspace, and the next matching pass overwrites it.
    return workspace_.Indices;
}

void Conversion::WriteEntryColours(const PaletteRows& palette, PlaneSet& output) const {
    // Before any matching pass the stored size is 0 by 0, so nothing is written.
    engine::WriteEntryColours(workspace_.Indices, lastWidth_, lastHeight_, palette, output);
}

void Conversion::Quantise(const PlaneSet& source, Int width, Int height, PlaneSet& output, SwappedPixel* last) {
    Begin(MatchPassLabel(settings_.DitheringOn), true);
    const ColumnCallback report = ColumnReport();
    // Declared outside the loops so that after them it still holds the bottom-right pixel's
    // swapped channels.
    SwappedPixel pixel;
    for (Int x = 0; x < width; ++x) {
        const auto xi = static_cast<std::size_t>(x);
        for (Int y = 0; y < height; ++y) {
            const auto yi = static_cast<std::size_t>(y);
            SwapChannels(settings_.SwapMode, source.Red[xi][yi], source.Green[xi][yi], source.Blue[xi][yi],
                         pixel.Red, pixel.Green, pixel.Blue);
            QuantisePixel(pixel.Red, pixel.Green, pixel.Blue, settings_.RgbBitsMode, settings_.Compensated332,
                          output.Red[xi][yi], output.Green[xi][yi], output.Blue[xi][yi]);
        }
        if (report) report(x);
    }
    if (last != nullptr && width > 0 && height > 0) *last = pixel;
}

void Conversion::Plot(const PlaneSet& output, Int width, Int height, const CorruptionDraw& draw, Picture& target,
                      Int* lastDraw) const {
    PlotOutputPlanes(output, width, height, settings_.GridMode, settings_.CorruptionLevel, draw, target, lastDraw);
}

void Conversion::RunImagePasses(const Picture& source, Int width, Int height, const PaletteRows& palette, Int count,
                                PlaneSet& work, PlaneSet& output, SwappedPixel* last) {
    ReadAndFilter(source, width, height, work, last);
    // No allowed flags are passed, so every entry 1..count competes, and the pass opens a fresh
    // display.
    MatchEntries(work, width, height, palette, count, Match(), nullptr, MatchPassLabel(settings_.DitheringOn), true,
                 last);
    WriteEntryColours(palette, output);
}

void ConvertPicture(const Picture& source, Int width, Int height, const PaletteRows& palette, Int count,
                    const ConversionSettings& settings, ConversionBuffers& buffers, bool literal,
                    const CorruptionDraw& draw, ConversionProgress* progress) {
    Conversion conversion(settings, buffers.Workspace, progress, literal);
    conversion.RunImagePasses(source, width, height, palette, count, buffers.Work, buffers.Output);
    // A new size reallocates the result, while the same size only clears it, so repeated runs
    // reuse its memory. Either way Plot gets the zeroed target it draws on.
    if (buffers.Result.Width != width || buffers.Result.Height != height) {
        buffers.Result.Width = width;
        buffers.Result.Height = height;
        buffers.Result.Pixels.assign(static_cast<std::size_t>(width * height), 0);
    } else {
        std::fill(buffers.Result.Pixels.begin(), buffers.Result.Pixels.end(), 0);
    }
    conversion.Plot(buffers.Output, width, height, draw, buffers.Result);
}

}  // namespace engine
