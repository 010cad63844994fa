// The steps every palette builder takes: its header, then its entries in ascending order.
#include "palettes/catalogue.h"
#include "palettes/modes/lattice.h"
#include "state/state.h"

// Leaves PaletteCount and the table untouched, for builders that set the count themselves.
void SetPaletteTitleAndSize(const std::string& title, Int width, Int height) {
    State.PaletteTitle = title;
    State.NativeWidth = width;
    State.NativeHeight = height;
}

void SetPaletteHeader(const std::string& title, Int width, Int height, Int count) {
    SetPaletteTitleAndSize(title, width, height);
    State.PaletteCount = count;
}

// The entry number indexes PaletteTable directly, so entry 1 is row 1. Columns 1..3 receive red,
// green and blue.
void StorePaletteEntry(Int entry, Int red, Int green, Int blue) {
    auto& row = State.PaletteTable[static_cast<std::size_t>(entry)];
    row[1] = red;
    row[2] = green;
    row[3] = blue;
}

// Rows are numbered 1.. in list order, not by lattice entry: the list {2, 9} gives row 1 = (0, 0,
// 36) and row 2 = (36, 0, 0).
void StoreLatticeEntries(std::span<const std::int16_t> latticeEntries) {
    Int row = 1;
    for (const std::int16_t entry : latticeEntries) {
        const LatticeRgb colour = NineBitLatticeColor(entry);
        StorePaletteEntry(row++, colour.Red, colour.Green, colour.Blue);
    }
}
