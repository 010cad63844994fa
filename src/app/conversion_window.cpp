/*
 * Shows a conversion in the main window. MainWindowConversionDisplay, the adapter in the anonymous
 * namespace, passes each ConversionDisplay call from the engines to the free functions below.
 * Those functions draw the status fields, the palette strips, the progress bar with the title, and
 * the converted picture with its markers. The progress functions share one cached ShownProgress
 * record; BeginPassProgress marks it invalid, so the first percentage after it reaches both the
 * bar and the title. Both strip functions create every swatch image before any view, and the
 * engine layouts decide where the views go.
 */
#include "app/conversion_window.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "app/main_window.h"
#include "engine/plotting.h"
#include "engine/strip_layout.h"
#include "limited/marked_strip.h"
#include "window/gui.h"
#include "pictures/numbers.h"
#include "pictures/picture.h"
#include "state/state.h"

using namespace ids;

namespace {

// What the progress display shows now, so that unchanged columns do not touch the window.
struct ShownProgress {
    // While false the record holds nothing, and the next ShowPercent writes both the bar and the
    // title.
    bool Valid = false;
    std::string Label;
    // Starts at -1 and is read only once Valid is true.
    Int Percent = -1;
};
// A function-local static built on first use; ShowPercent reads and updates it, and
// BeginPassProgress invalidates it.
ShownProgress& Shown() {
    static ShownProgress shown;
    return shown;
}

// ProgressPercent is stored on every call, even when nothing on screen changes. The bar is set
// only when the percentage differs from the cached one, and the title is rewritten when either the
// label or the percentage differs. Example: label "A" at 41 and then "A" at 41 returns early; "B"
// at 41 leaves the bar alone and sets the title to "B41 %". Pending paint work then runs so that
// the new values appear while the pass goes on.
void ShowPercent(const std::string& label, Int percent) {
    State.ProgressPercent = StoreRealAsByte(static_cast<double>(percent));
    ShownProgress& shown = Shown();
    if (shown.Valid && shown.Percent == percent && shown.Label == label) return;
    if (!shown.Valid || shown.Percent != percent) SetControlValue(kProgressBar, percent);
    SetWindowFrameTitle(kMainWindow, label + FormatInteger(percent) + " %");
    shown.Valid = true;
    shown.Label = label;
    shown.Percent = percent;
    ProcessPendingPaint();
}

// Ids from firstShown to the last swatch view are hidden; ids that were never created are skipped
// through ControlExists.
void HideStripViews(Int firstShown) {
    for (Int id = firstShown; id <= ids::kSwatchViews.Last; ++id) {
        if (ControlExists(id)) SetControlHidden(id, true);
    }
}

// label_ keeps the label of the current pass, because PassColumnDone receives only the column x
// and must hand ShowPassProgress both values.
class MainWindowConversionDisplay final : public ConversionDisplay {
public:
    void ShowConversionStatus() override { ::ShowConversionStatus(); }
    void ShowPaletteStrip() override { ::ShowPaletteStrip(); }
    void ShowMarkedPaletteStrip(Int placesRead) override { ShowPaletteStripMarked(placesRead); }
    // The label is always replaced, but the bar is recreated and the cache invalidated only for a
    // fresh display; otherwise the bar and cached progress of the earlier pass carry on.
    void BeginPass(const std::string& label, bool freshDisplay) override {
        label_ = label;
        if (freshDisplay) BeginPassProgress();
    }
    void PassColumnDone(Int x) override { ShowPassProgress(label_, x); }
    void EndProgress(const std::string& title) override { EndPassProgress(title); }
    void ShowConvertedImage() override { ::ShowConvertedImage(); }
    void ConversionFailed(const std::string& message) override {
        // The start of the conversion hid the placeholder; with no converted picture to show
        // in its place, it comes back.
        if (State.ConvertedPresent == 0 && ControlExists(kConvertedPlaceholder)) {
            SetControlHidden(kConvertedPlaceholder, false);
        }
        ShowNotice("Start Conversion", message);
    }

private:
    std::string label_;
};

}  // namespace

// A single static instance serves every caller for the program's lifetime, so the stored pass
// label survives between engine calls.
ConversionDisplay& MainWindowDisplay() {
    static MainWindowConversionDisplay display;
    return display;
}

// Three sunken labels in a row at y 432. The size field reads, for example, " O/R:  1600x1200 /
// 512x384", with the file size before the slash and the working size after it.
void WriteStatusFields(const std::string& paletteTitle) {
    CreateTextLabelWithStyle(kPathField, 0, 432, 600, 20, " P:  " + State.LastFilePath, LabelSunken);
    CreateTextLabelWithStyle(kSizeField, 604, 432, 204, 20,
                             " O/R:  " + FormatInteger(State.FileWidth) + "x" + FormatInteger(State.FileHeight) +
                                 " / " + FormatInteger(State.WorkingWidth) + "x" + FormatInteger(State.WorkingHeight),
                             LabelSunken);
    CreateTextLabelWithStyle(kPaletteField, 812, 432, 213, 20, " To:  " + paletteTitle, LabelSunken);
}

// Hides the placeholder that ConversionFailed brings back when no converted picture exists.
void ShowConversionStatus() {
    if (ControlExists(kConvertedPlaceholder)) SetControlHidden(kConvertedPlaceholder, true);
    WriteStatusFields(State.PaletteTitle);
}

// Swatch i uses image kFirstSwatchImage + i - 1 and view kSwatchViews.First + i - 1, so i = 1 uses
// the first of each. All images are made in the first loop and all views in the second.
// PaletteTable rows are read from index 1, with columns 1..3 given to PackColor as red, green,
// blue.
void ShowPaletteStrip() {
    const engine::StripLayout layout = engine::PaletteStripLayout(State.PaletteCount, State.RgbBitsMode);
    // Swatches beyond the new strip are hidden; those within it are replaced below, which
    // shows them whatever they were.
    HideStripViews(ids::kSwatchViews.First + std::max<Int>(layout.Shown, 0));
    for (Int i = 1; i <= layout.Shown; ++i) {
        const Int image = i + kFirstSwatchImage - 1;
        if (!CreateBlankImage(image, layout.SwatchWidth, layout.SwatchHeight)) continue;  // shown empty
        if (layout.RandomSwatches) {
            // If drawing cannot begin, the swatch keeps its blank image.
            if (!BeginImageDrawing(image)) continue;
            SetDrawMode(DrawModeGradient);
            const Int blue = RandomUpTo(255);
            const Int green = RandomUpTo(255);
            const Int red = RandomUpTo(255);
            SetBackgroundColor(PackColor(red, green, blue));
            SetGradientBox(0, 0, 2, 23);
            DrawFilledCircle(0, 0, 30, PackColor(255, 255, 255));
            EndImageDrawing();
        } else if (Picture* picture = GetNativeImageHandle(image)) {
            const auto& entry = State.PaletteTable[static_cast<std::size_t>(i)];
            // A plain palette swatch fills the picture's pixels directly with the entry's colour
            // instead of drawing on it.
            std::fill(picture->Pixels.begin(), picture->Pixels.end(), PackColor(entry[1], entry[2], entry[3]));
        }
    }
    // Each view is placed at the layout's x for swatch i, on the fixed row y 460.
    for (Int i = 1; i <= layout.Shown; ++i) {
        const Int view = ids::kSwatchViews.First + i - 1;
        const Int image = i + kFirstSwatchImage - 1;
        if (layout.Sunken) {
            CreateImageViewWithStyle(view, layout.XOf(i), 460, layout.SwatchWidth, layout.SwatchHeight, image,
                                     ViewSunken);
        } else {
            CreateImageView(view, layout.XOf(i), 460, layout.SwatchWidth, layout.SwatchHeight, image);
        }
    }
}

// Every swatch view is hidden first, because the marked layout positions entries on its own terms.
// The count of DominantIndex places is clamped to 0..256, so the span that starts at place 1 never
// covers more than 256 places; placesRead itself goes to the layout unclamped. Example: placesRead
// 300 passes a span of 256 places.
void ShowPaletteStripMarked(Int placesRead) {
    HideStripViews(ids::kSwatchViews.First);

    const Int n = State.PaletteCount;
    const Int read = std::clamp<Int>(placesRead, 0, 256);
    const std::vector<MarkedSwatch> swatches = LayOutMarkedStrip(
        n, placesRead, std::span<const Int>(State.DominantIndex.data() + 1, static_cast<std::size_t>(read)));
    // An empty layout leaves the strip with every view hidden.
    if (swatches.empty()) return;

    // Every swatch image first, then the views.
    for (const MarkedSwatch& swatch : swatches) {
        // Image and view ids follow the palette entry number, not the swatch's position in the
        // list.
        const Int image = swatch.Entry + kFirstSwatchImage - 1;
        if (CreateBlankImage(image, swatch.ImageWidth, swatch.ImageHeight) && BeginImageDrawing(image)) {
            const auto& entry = State.PaletteTable[static_cast<std::size_t>(swatch.Entry)];
            FillRectangle(0, 0, swatch.ImageWidth, swatch.ImageHeight, PackColor(entry[1], entry[2], entry[3]));
            EndImageDrawing();
        }
    }
    for (const MarkedSwatch& swatch : swatches) {
        const Int view = ids::kSwatchViews.First + swatch.Entry - 1;
        const Int image = swatch.Entry + kFirstSwatchImage - 1;
        // The view takes the requested size while the image was made at ImageWidth by ImageHeight,
        // so the two sizes may differ.
        if (swatch.Bordered) {
            CreateImageViewWithStyle(view, swatch.X, swatch.Y, swatch.RequestedWidth, swatch.RequestedHeight, image,
                                     ViewSunken);
        } else {
            CreateImageView(view, swatch.X, swatch.Y, swatch.RequestedWidth, swatch.RequestedHeight, image);
        }
    }
}

// The bar sits at 666,181, 202 by 15, with range 0..100. Clearing Valid forces the next
// ShowPercent to set the bar and the title.
void BeginPassProgress() {
    CreateProgressBar(kProgressBar, 666, 181, 202, 15, 0, 100);
    SetControlHidden(kProgressBar, false);
    Shown().Valid = false;
}

void ShowPassProgress(const std::string& label, Int x) {
    const Int width = State.WorkingWidth;
    // A working width of 1 or less gives width - 1 <= 0.
    if (width - 1 <= 0) {
        // One column: nothing to divide by; the pass starts at 0 % and ends at 100 %.
        ShowPercent(label, 0);
        ShowPercent(label, 100);
        return;
    }
    // The percentage is floor(x / (width - 1) * 100). Example: with width 513, column 256 gives
    // 256 / 512 * 100 = 50 %, and the last column, 512, gives 100 %.
    const double percent = std::floor(static_cast<double>(x) / static_cast<double>(width - 1) * 100.0);
    ShowPercent(label, StoreRealAsInteger(percent));
}

// With an empty title, the title bar keeps the last progress text.
void EndPassProgress(const std::string& title) {
    SetControlHidden(kProgressBar, true);
    if (!title.empty()) SetWindowFrameTitle(kMainWindow, title);
}

// The fit starts from the previous display size and is stored back into State. The view is always
// sunken at 513,0. When the "not extend" item is checked, it shows the fitted size. When neither
// native item is checked, it shows the working size. When "extend" is checked, the picture is
// scaled to the fit and then back to the working size.
void ShowConvertedImage() {
    const Int width = WorkingColumns();
    const Int height = WorkingRows();
    const bool notExtend = IsMenuItemChecked(ids::kResolutionNotExtendItem);
    const bool extend = IsMenuItemChecked(ids::kResolutionExtendItem);
    const engine::DisplayFit fit =
        engine::FitToNativeSize(width, height, State.NativeWidth, State.NativeHeight, notExtend || extend,
                                engine::DisplayFit{State.DisplayWidth, State.DisplayHeight, false});
    State.DisplayWidth = fit.Width;
    State.DisplayHeight = fit.Height;
    // The fitted sizes are kept as reals in State; the view and the scaling take whole numbers.
    const Int shownWidth = StoreRealAsInteger(fit.Width);
    const Int shownHeight = StoreRealAsInteger(fit.Height);
    // A failed scale only raises a notice, and the view is still created at the fitted size.
    if (fit.Resize && !ScaleImageSmooth(kConvertedImage, shownWidth, shownHeight)) {
        ShowNotice("Start Conversion", "There is not enough memory to fit the converted picture to the native resolution.");
    }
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

    // The set markers first, then the set markers that no longer hold turned into crosses.
    // A marker never set keeps the cross that the window was built with.
    for (const MarkerSetting setting : kMarkerSettings) {
        const StateMarker& marker = MarkerOf(setting);
        // Each set marker is a 16 by 16 view of the set image at the marker's own set position.
        if (IsMarkerSet(setting)) CreateImageView(marker.SetId, marker.SetX, marker.SetY, 16, 16, ids::kSetMarkerImage);
    }
    for (const MarkerSetting setting : kMarkerSettings) {
        const StateMarker& marker = MarkerOf(setting);
        // Only a marker that has a set view becomes a cross: its set view is hidden and the cross
        // is drawn at the unset position.
        if (!IsMarkerSet(setting) && ControlExists(marker.SetId)) {
            SetControlHidden(marker.SetId, true);
            CreateImageView(marker.UnsetId, marker.UnsetX, marker.UnsetY, 16, 16, ids::kUnsetMarkerImage);
        }
    }
}
