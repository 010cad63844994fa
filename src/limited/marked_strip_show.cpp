// Drawing of the marked palette strip through the window layer.
#include <algorithm>

#include "limited/marked_strip.h"
#include "platform/gui.h"
#include "platform/picture.h"

namespace {

// Views 4003..4515 are hidden before each redraw. This covers 4002 + j for every entry up to 512,
// so no swatch of an earlier, larger strip stays visible.
constexpr Int kFirstStripControl = 4003;
constexpr Int kLastStripControl = 4515;

void ShowPaletteStripMarked(Int placesRead) {
    for (Int id = kFirstStripControl; id <= kLastStripControl; ++id) {
        if (ControlExists(id)) SetControlHidden(id, true);
    }

    const Int n = State.PaletteCount;
    // At most 256 places of DominantIndex, starting at place 1, are read as the chosen entries.
    const Int read = std::min<Int>(placesRead, 256);
    const std::vector<MarkedSwatch> swatches =
        LayOutMarkedStrip(n, placesRead, std::span<const Int>(State.DominantIndex.data() + 1, static_cast<std::size_t>(read)));
    // A size with no layout row leaves every earlier view hidden and draws nothing.
    if (swatches.empty()) return;

    // Every swatch image first, then the views.
    for (const MarkedSwatch& swatch : swatches) {
        const Int image = swatch.Entry + 2;
        // If the image cannot be created or drawn into, its fill is skipped, but the view below is
        // still created.
        if (CreateBlankImage(image, swatch.ImageWidth, swatch.ImageHeight) && BeginImageDrawing(image)) {
            const auto& entry = State.PaletteTable[static_cast<std::size_t>(swatch.Entry)];
            FillRectangle(0, 0, swatch.ImageWidth, swatch.ImageHeight, PackColor(entry[1], entry[2], entry[3]));
            EndImageDrawing();
        }
    }
    for (const MarkedSwatch& swatch : swatches) {
        // Entry 1 gets view 4003, which shows image 3.
        const Int control = 4002 + swatch.Entry;
        const Int image = swatch.Entry + 2;
        if (swatch.Bordered) {
            CreateImageViewWithStyle(control, swatch.X, swatch.Y, swatch.RequestedWidth, swatch.RequestedHeight, image,
                                     ViewSunken);
        } else {
            CreateImageView(control, swatch.X, swatch.Y, swatch.RequestedWidth, swatch.RequestedHeight, image);
        }
    }
}

}  // namespace

void ShowPaletteStripMarked16() { ShowPaletteStripMarked(16); }
void ShowPaletteStripMarked4() { ShowPaletteStripMarked(4); }
void ShowPaletteStripMarked64() { ShowPaletteStripMarked(64); }
void ShowPaletteStripMarked256() { ShowPaletteStripMarked(256); }
