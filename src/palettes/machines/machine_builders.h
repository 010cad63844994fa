// The computer, console and graphics-card palettes (the BuildHardwarePalette family).
// Each builder sets PaletteTitle, NativeWidth, NativeHeight and PaletteCount, then writes
// entries 1..N of PaletteTable in ascending order; rows above N are left as they are.
#pragma once

#include <cstdint>
#include <iterator>

#include "state/types.h"

struct MachineRgb {
    Int Red;
    Int Green;
    Int Blue;
};

// Fixed tables
void BuildVic20Palette();
void BuildC64Palette();
void BuildAppleIIPalette();
void BuildSharpMz800Palette();
void BuildZxSpectrumPalette();
void BuildBbcMicroPalette();
void BuildThomsonPalette();
void BuildMsx1Palette();
void BuildAquariusPalette();
void BuildArchimedesPalette();
void BuildCgaPalette();
void BuildMacintoshIIPalette();
void BuildIos7IconsPalette();
void BuildNesPalette();
void BuildIntellivisionPalette();
void BuildGameBoyPalette();

// Rule-built
void BuildSegaMasterSystemPalette();
void BuildEgaPalette();
void BuildVgaPalette();
void BuildSpec256Palette();

// Hue-luminance grids
void BuildAtari2600Palette();
void BuildAtariXeXlPalette();
void BuildC16Plus4Palette();

// BuildAmstradCpcPalette (reads CpcMode) is declared in palettes/catalogue.h.
