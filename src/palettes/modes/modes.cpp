// The video-mode palettes: the 512-colour lattice (Atari ST, MSX2 screen modes, Amiga and
// the 12-, 15- and 16-bit RGB depths), the 3-3-2 table, the Sam Coupé and MSX2 tables.
#include "palettes/catalogue.h"
#include "palettes/modes/lattice.h"
#include "state/state.h"

namespace {

// The 128 Sam Coupé colours: code c = entry - 1; bits 0..2 the low bits of blue, red and
// green, bit 3 a bright bit shared by all channels, bits 4..6 the high bits.
void StoreSamCoupeTable(Int width) {
    State.NativeWidth = width;
    State.NativeHeight = 192;
    State.PaletteCount = 128;
    for (Int entry = 1; entry <= 128; ++entry) {
        const Int c = entry - 1;
        const Int bright = (c >> 3) & 1;
        const Int red = 146 * ((c >> 5) & 1) + 73 * ((c >> 1) & 1) + 36 * bright;
        const Int green = 146 * ((c >> 6) & 1) + 73 * ((c >> 2) & 1) + 36 * bright;
        const Int blue = 146 * ((c >> 4) & 1) + 73 * (c & 1) + 36 * bright;
        StorePaletteEntry(entry, red, green, blue);
    }
}

}  // namespace

void StoreNineBitLattice() {
    State.PaletteCount = kNineBitLatticeSize;
    for (int entry = 1; entry <= kNineBitLatticeSize; ++entry) {
        const LatticeRgb c = NineBitLatticeColor(entry);
        StorePaletteEntry(entry, c.Red, c.Green, c.Blue);
    }
}

// The first selector that is not 0 decides the title and native size: RgbBitsMode, then
// Msx2Mode, then AtariStMode. A value none of the items uses leaves them as they were.
void BuildModePalette() {
    if (State.RgbBitsMode != 0) {
        switch (State.RgbBitsMode) {
            case 8:
                if (State.Compensated332 == 0) State.PaletteTitle = "8 bit (3-3-2) standard";
                else if (State.Compensated332 == 1) State.PaletteTitle = "8 bit (3-3-2) compensated";
                State.NativeWidth = 1024;
                State.NativeHeight = 768;
                break;
            case 12: SetPaletteTitleAndSize("12 bit (4-4-4)", 1024, 768); break;
            case 15: SetPaletteTitleAndSize("15 bit (5-5-5)", 1024, 768); break;
            case 16: SetPaletteTitleAndSize("16 bit (5-6-5)", 1024, 768); break;
            default: break;
        }
    } else if (State.Msx2Mode != 0) {
        switch (State.Msx2Mode) {
            case 5: SetPaletteTitleAndSize("MSX2 Mode 5", 256, 212); break;
            case 6: SetPaletteTitleAndSize("MSX2 Mode 6", 512, 212); break;
            case 7: SetPaletteTitleAndSize("MSX2 Mode 7", 512, 212); break;
            default: break;
        }
    } else {
        switch (State.AtariStMode) {
            case 1: SetPaletteTitleAndSize("Atari ST (Low)", 320, 200); break;
            case 2: SetPaletteTitleAndSize("Atari ST (Medium)", 640, 200); break;
            case 3: SetPaletteTitleAndSize("Atari ST (full)", 320, 200); break;
            default: break;
        }
    }

    if (State.RgbBitsMode == 8) {
        // 3-3-2: red and green 36 k, blue 85 k; entry 32 r + 4 g + b + 1. Count 512 with
        // rows 257..512 left as they are.
        State.PaletteCount = 512;
        Int entry = 1;
        for (Int r = 0; r <= 7; ++r)
            for (Int g = 0; g <= 7; ++g)
                for (Int b = 0; b <= 3; ++b) StorePaletteEntry(entry++, 36 * r, 36 * g, 85 * b);
    } else {
        StoreNineBitLattice();
    }
}

void BuildAmigaPalette() {
    if (State.AmigaAga != 0) SetPaletteTitleAndSize("Amiga 1200 AGA", 640, 480);
    else SetPaletteTitleAndSize("Amiga 500 ECS", 1280, 256);
    StoreNineBitLattice();
}

// The caller sets PaletteTitle for the Sam Coupé items.
void BuildSamCoupePalette() { StoreSamCoupeTable(256); }
void BuildSamCoupeMode3Palette() { StoreSamCoupeTable(512); }

// Code c = entry - 1: bits 7..5 red index, 4..3 blue index, 2..0 green index.
void BuildMsx2Palette() {
    static constexpr Int kRedGreenLevels[8] = {0, 36, 73, 109, 150, 178, 219, 255};
    SetPaletteTitleAndSize("MSX2", 256, 212);
    State.PaletteCount = 256;
    for (Int entry = 1; entry <= 256; ++entry) {
        const Int c = entry - 1;
        StorePaletteEntry(entry, kRedGreenLevels[(c >> 5) & 7], kRedGreenLevels[c & 7], 85 * ((c >> 3) & 3));
    }
}
