// The layout of the palette swatch strip by the number of entries N.
#pragma once

#include "state/types.h"

namespace engine {

struct StripLayout {
    Int Shown = 0;          // entries 1..Shown get a swatch (0: no strip)
    Int SwatchWidth = 0;    // swatch image size
    Int SwatchHeight = 0;
    Int Step = 0;           // x of entry i = Step * i - Offset
    Int Offset = 0;
    bool Sunken = false;    // views with a sunken border
    bool RandomSwatches = false;  // random gradient swatches instead of the palette colours

    Int XOf(Int entry) const { return Step * entry - Offset; }
};

// The layout for N entries; for N of 379 or more it also depends on RgbBitsMode.
StripLayout PaletteStripLayout(Int count, int rgbBitsMode);

}  // namespace engine
