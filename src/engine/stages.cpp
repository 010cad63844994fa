/*
 * Runs the stages of a conversion on the program-wide State, calling the windowless engine
 * functions and updating the main window. BeginConversion covers the status fields, parameters and
 * first pass. RunMatchingPass and WriteMatchedColours fill OutputPlanes. FinishConversion plots
 * the result and shows it fitted to the native size. Two function-local statics persist between
 * passes: the progress display cache, which keeps unchanged columns from touching the window, and
 * the match work, whose matcher and index buffer are reused. The working size read from State is
 * clamped to 512 by 384 before any plane is indexed.
 */
#include "engine/stages.h"

#include <algorithm>
#include <cmath>

#include "engine/edge_filter.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "engine/plotting.h"
#include "platform/gui.h"
#include "platform/numbers.h"
#include "platform/picture.h"

using engine::MatchSettings;
using engine::PrepassSettings;

namespace {

// The working size, kept within the planes whatever the state says.
Int WorkingWidth() { return std::clamp<Int>(State.WorkingWidth, 0, 512); }
Int WorkingHeight() { return std::clamp<Int>(State.WorkingHeight, 0, 384); }

// What the progress display shows now, so that unchanged columns do not touch the window.
struct ShownProgress {
    // Valid false forces the next ShowPercent to write both the bar and the title.
    bool Valid = false;
    std::string Label;
    Int Percent = -1;
};
ShownProgress& Shown() {
    static ShownProgress shown;
    return shown;
}

void ShowPercent(const std::string& label, Int percent) {
    // ProgressPercent is updated on every call, even when the window is left as it is.
    State.ProgressPercent = StoreRealAsByte(static_cast<double>(percent));
    ShownProgress& shown = Shown();
    if (shown.Valid && shown.Percent == percent && shown.Label == label) return;
    // The bar is set only when the percentage changes. The title is rewritten when either the
    // label or the percentage changes.
    if (!shown.Valid || shown.Percent != percent) SetControlValue(kProgressBar, percent);
    SetWindowFrameTitle(kMainWindow, label + FormatInteger(percent) + " %");
    shown.Valid = true;
    shown.Label = label;
    shown.Percent = percent;
    // Lets the window repaint during a long pass.
    ProcessPendingPaint();
}

struct MatchWork {
    // Reused across passes. The reference returned by RunMatchingPass points into Indices, so the
    // next pass overwrites it.
    engine::PaletteMatcher Matcher;
    std::vector<std::int32_t> Indices;
    Int Width = 0;
    Int Height = 0;
};
MatchWork& Work() {
    static MatchWork work;
    return work;
}

const Picture& SourcePicture() {
    static const Picture empty;
    const Picture* picture = GetNativeImageHandle(kSourceImage);
    // Without a source image an empty picture is used, and the prepass then reads every pixel as
    // 0.
    return picture != nullptr ? *picture : empty;
}

}  // namespace

void WriteStatusFields(const std::string& paletteTitle) {
    // The three fields share the row at y = 432 and sit side by side from x = 0.
    CreateTextLabelWithStyle(kPathField, 0, 432, 600, 20, " P:  " + State.LastFilePath, LabelSunken);
    CreateTextLabelWithStyle(kSizeField, 604, 432, 204, 20,
                             " O/R:  " + FormatInteger(State.FileWidth) + "x" + FormatInteger(State.FileHeight) +
                                 " / " + FormatInteger(State.WorkingWidth) + "x" + FormatInteger(State.WorkingHeight),
                             LabelSunken);
    CreateTextLabelWithStyle(kPaletteField, 812, 432, 213, 20, " To:  " + paletteTitle, LabelSunken);
}

void ShowConversionStatus() {
    if (ControlExists(kConvertedPlaceholder)) SetControlHidden(kConvertedPlaceholder, true);
    WriteStatusFields(State.PaletteTitle);
}

void BeginConversion() {
    ShowConversionStatus();
    ShowPaletteStrip();
    ComputeEffectParameters();
    BeginPassProgress();
    ReadSourcePixels();
    // The edge filter needs FilterPlanes filled, so it runs only after the first pass and only
    // when Dithering is on.
    if (State.DitheringOn == 1) ApplyEdgeFilter();
}

void FinishConversion() {
    PlotConvertedImage();
    ShowConvertedImage();
}

namespace {

// The levels, boxes and modes of the program-wide state as the windowless pipeline takes them.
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
    // Most flags count only when exactly 1, while ProximityOn counts for any nonzero value.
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
    return c;
}

// The derived parameters as ComputeEffectParameters stored them.
engine::EffectParameters StoredParameters() {
    engine::EffectParameters p;
    p.DistanceExponent = State.DistanceExponent;
    p.DitherDivisor = State.DitherDivisor;
    p.DarkStep = State.DarkStep;
    p.PenaltyTolerance = State.PenaltyTolerance;
    p.LightOffset = State.LightOffset;
    p.DominantThreshold = State.DominantThreshold;
    p.ProximityDivisor = State.ProximityDivisor;
    return p;
}

}  // namespace

void ComputeEffectParameters() {
    // The parameters come from the levels alone. The boxes and modes in the settings are not used
    // here.
    const engine::EffectParameters p = engine::ComputeParameters(CurrentConversionSettings().Levels);
    State.DistanceExponent = p.DistanceExponent;
    State.DitherDivisor = p.DitherDivisor;
    State.DarkStep = p.DarkStep;
    State.PenaltyTolerance = p.PenaltyTolerance;
    State.LightOffset = p.LightOffset;
    State.DominantThreshold = p.DominantThreshold;
    State.ProximityDivisor = p.ProximityDivisor;
    State.BestDistance = engine::kNoDistance;
    State.BestIndex = 0;
    // These arrays are indexed from 1, and element 0 is not touched.
    for (std::size_t i = 1; i <= 512; ++i) {
        State.UsageCount[i] = 0;
        State.SortedCount[i] = 0;
    }
    for (std::size_t i = 1; i <= 256; ++i) State.DominantIndex[i] = 0;
}

void BeginPassProgress() {
    CreateProgressBar(kProgressBar, 666, 181, 202, 15, 0, 100);
    SetControlHidden(kProgressBar, false);
    // Invalidating the cache makes the first update of a new pass write the bar and title, even
    // when its percentage equals the previous pass's last.
    Shown().Valid = false;
}

void ShowPassProgress(const std::string& label, Int x) {
    const Int width = State.WorkingWidth;
    // This reads the unclamped State.WorkingWidth.
    if (width - 1 <= 0) {
        // One column: nothing to divide by; the pass starts at 0 % and ends at 100 %.
        ShowPercent(label, 0);
        ShowPercent(label, 100);
        return;
    }
    // Example: width 320 and x = 159 give floor(159 / 319 * 100) = 49, and the last column, x =
    // 319, gives 100.
    const double percent = std::floor(static_cast<double>(x) / static_cast<double>(width - 1) * 100.0);
    ShowPercent(label, StoreRealAsInteger(percent));
}

std::string FirstPassLabel() { return State.DitheringOn == 1 ? " Analyzing... " : " Decrypting... "; }
// The two matching labels differ only in the leading space.
std::string MatchPassLabel() { return State.DitheringOn == 1 ? "Converting... " : " Converting... "; }

PrepassSettings CurrentPrepassSettings() {
    return engine::MakePrepassSettings(StoredParameters(), CurrentConversionSettings());
}

void ReadSourcePixelsInto(const PrepassSettings& settings, PlaneSet& target, const std::string& label) {
    engine::PrepassPixel last;
    // Seeding with the current State means an empty picture leaves PixelRed, PixelGreen and
    // PixelBlue as they were.
    last.PixelRed = State.PixelRed;
    last.PixelGreen = State.PixelGreen;
    last.PixelBlue = State.PixelBlue;
    engine::PreprocessPicture(SourcePicture(), WorkingWidth(), WorkingHeight(), settings, target,
                              [&label](Int x) { ShowPassProgress(label, x); }, &last);
    State.PixelRed = last.PixelRed;
    State.PixelGreen = last.PixelGreen;
    State.PixelBlue = last.PixelBlue;
}

void ReadSourcePixels() {
    // With Dithering the first pass fills FilterPlanes, which ApplyEdgeFilter then changes and
    // MatchSourcePlanes hands to the matching pass.
    ReadSourcePixelsInto(CurrentPrepassSettings(), State.DitheringOn == 1 ? State.FilterPlanes : State.PixelPlanes,
                         FirstPassLabel());
}

void ApplyEdgeFilter() {
    engine::ApplyEdgeFilterToPlanes(State.FilterPlanes, WorkingWidth(), WorkingHeight(), State.DitherDivisor);
}

PlaneSet& MatchSourcePlanes() { return State.DitheringOn == 1 ? State.FilterPlanes : State.PixelPlanes; }

MatchSettings CurrentMatchSettings() {
    return engine::MakeMatchSettings(StoredParameters(), CurrentConversionSettings());
}

const std::vector<std::int32_t>& RunMatchingPass(const PlaneSet& source, const MatchSettings& settings,
                                                 const std::uint8_t* allowed, const std::string& label) {
    MatchWork& work = Work();
    work.Width = WorkingWidth();
    work.Height = WorkingHeight();
    // Seeded from State for the same reason as in ReadSourcePixelsInto: a pass with no pixels
    // keeps these values.
    engine::SwappedPixel last{State.PixelRed, State.PixelGreen, State.PixelBlue};
    engine::MatchPlanes(source, work.Width, work.Height, State.SwapMode, State.PaletteTable, State.PaletteCount,
                        settings, allowed, work.Matcher, work.Indices,
                        [&label](Int x) { ShowPassProgress(label, x); }, &last);
    State.PixelRed = last.Red;
    State.PixelGreen = last.Green;
    State.PixelBlue = last.Blue;
    // The per-pixel bests of the pass are not kept, so these are reset to the no-match values.
    State.BestDistance = engine::kNoDistance;
    State.BestIndex = 0;
    return work.Indices;
}

void WriteMatchedColours() {
    const MatchWork& work = Work();
    // Uses the size recorded by the last RunMatchingPass, not the size in State now.
    engine::WriteEntryColours(work.Indices, work.Width, work.Height, State.PaletteTable, State.OutputPlanes);
}

void MatchPixel() {
    const PlaneSet& source = MatchSourcePlanes();
    const auto x = static_cast<std::size_t>(std::clamp<Int>(State.LoopI, 0, 512));
    const auto y = static_cast<std::size_t>(std::clamp<Int>(State.LoopJ, 0, 386));
    // The swapped channels are written into State.PixelRed, PixelGreen and PixelBlue, which the
    // search below reads.
    engine::SwapChannels(State.SwapMode, source.Red[x][y], source.Green[x][y], source.Blue[x][y], State.PixelRed,
                         State.PixelGreen, State.PixelBlue);
    const engine::MatchResult result = engine::MatchPixelReference(
        State.PixelRed, State.PixelGreen, State.PixelBlue, State.PaletteTable, State.PaletteCount,
        CurrentMatchSettings());
    State.BestIndex = result.BestIndex;
    State.BestDistance = result.BestDistance;
}

void PlotConvertedImage() {
    SetControlHidden(kProgressBar, true);
    SetWindowFrameTitle(kMainWindow, "Conversion completed to " + State.PaletteTitle);
    const Int width = WorkingWidth();
    const Int height = WorkingHeight();
    if (State.CorruptionLevel != 0) {
        // The range is stored only for a nonzero level; otherwise the earlier value stays.
        State.CorruptionRange = static_cast<Byte>(engine::CorruptionRangeForLevel(State.CorruptionLevel));
    }
    // If creating the image or getting its handle fails, a notice is shown and nothing is plotted.
    Picture* picture = CreateBlankImage(kConvertedImage, width, height) ? GetNativeImageHandle(kConvertedImage) : nullptr;
    if (picture == nullptr) {
        ShowNotice("Start Conversion", "There is not enough memory for the converted picture.");
        return;
    }
    engine::PlotOutputPlanes(State.OutputPlanes, width, height, State.GridMode, State.CorruptionLevel,
                             [](Int range) { return RandomBetween(0, range); }, *picture, &State.CorruptionDraw);
}

void ShowConvertedImage() {
    const Int width = WorkingWidth();
    const Int height = WorkingHeight();
    const bool notExtend = IsMenuItemChecked(kMenuNotExtend);
    const bool extend = IsMenuItemChecked(kMenuExtendAuthentic);
    // A fit is asked when either menu item is checked. The stored display size is passed in so
    // that a non-square picture keeps it when no fit is asked.
    const engine::DisplayFit fit =
        engine::FitToNativeSize(width, height, State.NativeWidth, State.NativeHeight, notExtend || extend,
                                engine::DisplayFit{State.DisplayWidth, State.DisplayHeight, false});
    State.DisplayWidth = fit.Width;
    State.DisplayHeight = fit.Height;
    const Int shownWidth = StoreRealAsInteger(fit.Width);
    const Int shownHeight = StoreRealAsInteger(fit.Height);
    // With a fit asked, the picture is first scaled smoothly to the fitted size; a failure only
    // shows a notice.
    if (fit.Resize && !ScaleImageSmooth(kConvertedImage, shownWidth, shownHeight)) {
        ShowNotice("Start Conversion", "There is not enough memory to fit the converted picture to the native resolution.");
    }
    // If both items are checked, Not Extend wins and the view takes the fitted size. With neither
    // checked, the view takes the working size.
    if (notExtend) {
        CreateImageViewWithStyle(kConvertedView, 513, 0, shownWidth, shownHeight, kConvertedImage, ViewSunken);
    } else if (!extend) {
        CreateImageViewWithStyle(kConvertedView, 513, 0, width, height, kConvertedImage, ViewSunken);
    } else {
        // Back to the working size by nearest neighbour: blocks of the native resolution.
        if (!ScaleImageWithMode(kConvertedImage, width, height, 1)) {
            ShowNotice("Start Conversion", "There is not enough memory to fit the converted picture to the working size.");
        }
        CreateImageViewWithStyle(kConvertedView, 513, 0, width, height, kConvertedImage, ViewSunken);
    }
    State.ConvertedPresent = 1;
    State.PalettePresent = 1;

    struct Marker {
        bool Set;
        Int SetId, SetX, UnsetId, UnsetX;
    };
    // Each marker pairs a state flag with a set icon at SetX on row 391 and an unset icon one
    // pixel left and up.
    const Marker markers[] = {
        {State.AspectRatioOff == 1, 5672, 705, 7789, 704},
        {State.ResolutionOriginal == 1, 5673, 730, 7790, 729},
        {State.SwapMode != 1, 5674, 755, 7791, 754},
        {State.PixelColorMode != 1, 5775, 780, 7792, 779},
    };
    for (const Marker& m : markers) {
        if (m.Set) CreateImageView(m.SetId, m.SetX, 391, 16, 16, kSetMarkerIcon);
    }
    // An unset flag replaces its set icon only when that icon exists. The icon is hidden, not
    // removed, before the unset one is drawn.
    for (const Marker& m : markers) {
        if (!m.Set && ControlExists(m.SetId)) {
            SetControlHidden(m.SetId, true);
            CreateImageView(m.UnsetId, m.UnsetX, 390, 16, 16, kUnsetMarkerIcon);
        }
    }
}
