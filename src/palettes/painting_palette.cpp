#include "palettes/painting_palette.h"

#include <string>

#include "app/state.h"
#include "palettes/modes/lattice.h"

void StoreArtPalette(const PaintingPalette& painting) {
    State.PaletteTitle = std::string(painting.Painter);
    State.NativeWidth = 1024;
    State.NativeHeight = 768;
    State.PaletteCount = static_cast<Int>(painting.Entries.size());
    Int row = 1;
    for (const std::int16_t entry : painting.Entries) {
        const LatticeRgb colour = NineBitLatticeColor(entry);
        State.PaletteTable[row][1] = colour.Red;
        State.PaletteTable[row][2] = colour.Green;
        State.PaletteTable[row][3] = colour.Blue;
        ++row;
    }
}
