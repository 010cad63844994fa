#include "engine/engine.h"

#include <algorithm>

#include "engine/quantiser.h"
#include "engine/stages.h"
#include "engine/strip_layout.h"
#include "platform/gui.h"
#include "platform/numbers.h"
#include "platform/picture.h"

void ConvertImage() {
    BeginConversion();
    BeginPassProgress();
    RunMatchingPass(MatchSourcePlanes(), CurrentMatchSettings(), nullptr, MatchPassLabel());
    WriteMatchedColours();
    FinishConversion();
}

namespace {

// The second pass of ConvertRgbBits: every pixel swapped and quantised per channel into
// OutputPlanes.
void QuantisePass() {
    const PlaneSet& source = MatchSourcePlanes();
    const std::string label = MatchPassLabel();
    const Int width = State.WorkingWidth < 0 ? 0 : (State.WorkingWidth > 512 ? 512 : State.WorkingWidth);
    const Int height = State.WorkingHeight < 0 ? 0 : (State.WorkingHeight > 384 ? 384 : State.WorkingHeight);
    for (Int x = 0; x < width; ++x) {
        const auto xi = static_cast<std::size_t>(x);
        for (Int y = 0; y < height; ++y) {
            const auto yi = static_cast<std::size_t>(y);
            engine::SwapChannels(State.SwapMode, source.Red[xi][yi], source.Green[xi][yi], source.Blue[xi][yi],
                                 State.PixelRed, State.PixelGreen, State.PixelBlue);
            engine::QuantisePixel(State.PixelRed, State.PixelGreen, State.PixelBlue, State.RgbBitsMode,
                                  State.Compensated332 == 1, State.OutputPlanes.Red[xi][yi],
                                  State.OutputPlanes.Green[xi][yi], State.OutputPlanes.Blue[xi][yi]);
        }
        ShowPassProgress(label, x);
    }
}

}  // namespace

void ConvertRgbBits() {
    BeginConversion();
    BeginPassProgress();
    QuantisePass();
    FinishConversion();
}

void ShowPaletteStrip() {
    const engine::StripLayout layout = engine::PaletteStripLayout(State.PaletteCount, State.RgbBitsMode);
    // Swatches beyond the new strip are hidden; those within it are replaced below, which
    // shows them whatever they were.
    for (Int id = 4003 + std::max<Int>(layout.Shown, 0); id <= 4515; ++id) {
        if (ControlExists(id)) SetControlHidden(id, true);
    }
    for (Int i = 1; i <= layout.Shown; ++i) {
        const Int image = i + 2;
        if (!CreateBlankImage(image, layout.SwatchWidth, layout.SwatchHeight)) continue;  // shown empty
        if (layout.RandomSwatches) {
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
            std::fill(picture->Pixels.begin(), picture->Pixels.end(), PackColor(entry[1], entry[2], entry[3]));
        }
    }
    for (Int i = 1; i <= layout.Shown; ++i) {
        if (layout.Sunken) {
            CreateImageViewWithStyle(4002 + i, layout.XOf(i), 460, layout.SwatchWidth, layout.SwatchHeight, i + 2,
                                     ViewSunken);
        } else {
            CreateImageView(4002 + i, layout.XOf(i), 460, layout.SwatchWidth, layout.SwatchHeight, i + 2);
        }
    }
}
