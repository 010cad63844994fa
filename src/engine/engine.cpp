/*
 * Ties the conversion pipeline to the program state. Levels, boxes and modes are read from State
 * into pipeline settings, and a Conversion is built on one shared workspace. Its passes run from
 * the source picture into OutputPlanes, which are then plotted into the converted image.
 * ConvertImage and ConvertRgbBits share one order: BeginConversion, LastPixel, the passes,
 * KeepLastPixel, FinishConversion. The last pixel's channels carry over between conversions
 * through State: they are handed to the passes as a local copy and written back afterwards.
 */
#include "engine/engine.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "pictures/numbers.h"
#include "pictures/picture.h"
#include "pictures/picture_codecs.h"
#include "state/state.h"

// Clamps to the 512 by 384 planes; a negative width or height gives 0, so the passes cover no
// pixels.
Int WorkingColumns() { return std::clamp<Int>(State.WorkingWidth, 0, 512); }
Int WorkingRows() { return std::clamp<Int>(State.WorkingHeight, 0, 384); }

const Picture& SourcePicture() {
    // The static empty picture lets callers hold a reference even when no source picture is
    // loaded.
    static const Picture empty;
    const Picture* picture = GetNativeImageHandle(kSourceImage);
    return picture != nullptr ? *picture : empty;
}

engine::ConversionSettings CurrentConversionSettings() {
    engine::ConversionSettings c;
    c.Levels.Dithering = State.DitheringLevel;
    c.Levels.Contrast = State.ContrastLevel;
    c.Levels.DarkDifference = State.DarkDifferenceLevel;
    c.Levels.RgbEquivalents = State.RgbEquivalentsLevel;
    c.Levels.PenaltySaturation = State.PenaltySaturationLevel;
    c.Levels.Light = State.LightLevel;
    c.Levels.DominantColor = State.DominantColorLevel;
    c.Levels.Proximity = State.ProximityLevel;
    // Most boxes count as on only when exactly 1, but ProximityOn is on for any nonzero value:
    // ProximityOn = 2 turns proximity on, while DitheringOn = 2 does not.
    c.Levels.RgbEquivalentsOn = State.RgbEquivalentsOn == 1;
    c.DitheringOn = State.DitheringOn == 1;
    c.DarkDifferenceOn = State.DarkDifferenceOn == 1;
    c.PenaltySaturationOn = State.PenaltySaturationOn == 1;
    c.ProximityOn = State.ProximityOn != 0;
    c.DominantColorBox = State.DominantColorBox == 1;
    c.PixelColorMode = State.PixelColorMode;
    c.SwapMode = State.SwapMode;
    c.GridMode = State.GridMode;
    c.CorruptionLevel = State.CorruptionLevel;
    c.RgbBitsMode = State.RgbBitsMode;
    c.Compensated332 = State.Compensated332 == 1;
    return c;
}

engine::MatchSettings CurrentMatchSettings() {
    const engine::ConversionSettings settings = CurrentConversionSettings();
    return engine::MakeMatchSettings(engine::ComputeParameters(settings.Levels), settings);
}

// ConvertImage and ConvertRgbBits both read through this choice, so the matching sees the
// edge-filtered planes only when dithering is 1.
PlaneSet& MatchSourcePlanes() { return State.DitheringOn == 1 ? State.FilterPlanes : State.PixelPlanes; }

engine::ConversionWorkspace& EngineWorkspace() {
    // Made once and kept: the matcher's tables and the memories grow to the largest picture.
    static const std::unique_ptr<engine::ConversionWorkspace> workspace =
        std::make_unique<engine::ConversionWorkspace>();
    return *workspace;
}

engine::Conversion SetUpConversion(ConversionDisplay* display) {
    // Building the Conversion derives the effect parameters; copying them into State lets the rest
    // of the program see what this run uses.
    engine::Conversion conversion(CurrentConversionSettings(), EngineWorkspace(), display);
    const engine::EffectParameters& p = conversion.Parameters();
    State.DistanceExponent = p.DistanceExponent;
    State.DitherDivisor = p.DitherDivisor;
    State.DarkStep = p.DarkStep;
    State.PenaltyTolerance = p.PenaltyTolerance;
    State.LightOffset = p.LightOffset;
    State.DominantThreshold = p.DominantThreshold;
    State.ProximityDivisor = p.ProximityDivisor;
    // Counts and places are cleared at every set-up, so an analysis counts usage from zero and a
    // ranking keeps no entries from an earlier run. Index 0 is untouched because entries are
    // numbered from 1.
    State.BestDistance = engine::kNoDistance;
    State.BestIndex = 0;
    for (std::size_t i = 1; i <= 512; ++i) {
        State.UsageCount[i] = 0;
        State.SortedCount[i] = 0;
    }
    for (std::size_t i = 1; i <= 256; ++i) State.DominantIndex[i] = 0;
    return conversion;
}

engine::Conversion BeginConversion(ConversionDisplay* display) {
    if (display != nullptr) {
        display->ShowConversionStatus();
        display->ShowPaletteStrip();
    }
    return SetUpConversion(display);
}

engine::SwappedPixel LastPixel() { return {State.PixelRed, State.PixelGreen, State.PixelBlue}; }

void KeepLastPixel(const engine::SwappedPixel& pixel) {
    State.PixelRed = pixel.Red;
    State.PixelGreen = pixel.Green;
    State.PixelBlue = pixel.Blue;
    // Resetting the best match here leaves it as SetUpConversion does, ready for the next pass.
    State.BestDistance = engine::kNoDistance;
    State.BestIndex = 0;
}

namespace {

// A black picture of `width` by `height`, apart from the numbered images; false when the size
// is not a picture's or memory runs out.
bool MakeBlackPicture(Int width, Int height, Picture& picture) {
    std::string error;
    return PictureSizeWithin(width, height) && picture_codecs::AllocatePicture(picture, width, height, error);
}

}  // namespace

void FinishConversion(const engine::Conversion& conversion, ConversionDisplay* display) {
    const Int width = WorkingColumns();
    const Int height = WorkingRows();
    if (State.CorruptionLevel != 0) {
        // The range is recomputed only for a nonzero level; at level 0 the stored range stays as
        // it was.
        State.CorruptionRange = static_cast<Byte>(engine::CorruptionRangeForLevel(State.CorruptionLevel));
    }
    // The new picture is made apart and takes the place of ConvertedImage only when it is
    // complete: without memory for it, the earlier converted picture stays, shown, and
    // ConvertedPresent stays as it was.
    Picture picture;
    bool made = MakeBlackPicture(width, height, picture);
    if (made) {
        // Plot draws its random numbers in 0..range through the lambda and writes to
        // CorruptionDraw.
        conversion.Plot(State.OutputPlanes, width, height, [](Int range) { return RandomBetween(0, range); }, picture,
                        &State.CorruptionDraw);
        // A bad_alloc from SetImage takes the same path as a failed allocation.
        try {
            SetImage(kConvertedImage, std::move(picture));  // the first one needs a place in the table
        } catch (const std::bad_alloc&) {
            made = false;
        }
    }
    // Failure returns before any flag changes; without a display it ends silently.
    if (!made) {
        if (display != nullptr) {
            display->EndProgress("Conversion to " + State.PaletteTitle + " failed");
            display->ConversionFailed("There is not enough memory for the converted picture.");
        }
        return;
    }
    if (display != nullptr) {
        display->EndProgress("Conversion completed to " + State.PaletteTitle);
        display->ShowConvertedImage();
    }
    // The flags are set only once the new picture is in place.
    State.ConvertedPresent = 1;
    State.PalettePresent = 1;
}

void ConvertImage(ConversionDisplay* display) {
    engine::Conversion conversion = BeginConversion(display);
    engine::SwappedPixel last = LastPixel();
    // A single call runs the image passes, matching against PaletteTable entries 1..PaletteCount.
    conversion.RunImagePasses(SourcePicture(), WorkingColumns(), WorkingRows(), State.PaletteTable,
                              State.PaletteCount, MatchSourcePlanes(), State.OutputPlanes, &last);
    KeepLastPixel(last);
    FinishConversion(conversion, display);
}

void ConvertRgbBits(ConversionDisplay* display) {
    engine::Conversion conversion = BeginConversion(display);
    engine::SwappedPixel last = LastPixel();
    // Both calls take MatchSourcePlanes with DitheringOn unchanged between them, so Quantise reads
    // the planes that ReadAndFilter wrote.
    conversion.ReadAndFilter(SourcePicture(), WorkingColumns(), WorkingRows(), MatchSourcePlanes(), &last);
    conversion.Quantise(MatchSourcePlanes(), WorkingColumns(), WorkingRows(), State.OutputPlanes, &last);
    KeepLastPixel(last);
    FinishConversion(conversion, display);
}
