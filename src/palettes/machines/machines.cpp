// The computer, console and graphics-card palettes and their menu catalogue.
#include <array>
#include <span>

#include "palettes/catalogue.h"
#include "palettes/machines/machine_builders.h"
#include "palettes/machines/machine_tables.h"
#include "state/state.h"

namespace {

void StoreEntries(std::span<const MachineRgb> entries) {
    Int entry = 1;
    for (const MachineRgb& c : entries) StorePaletteEntry(entry++, c.Red, c.Green, c.Blue);
}

void StoreFixedPalette(const char* title, Int width, Int height, std::span<const MachineRgb> entries) {
    SetPaletteHeader(title, width, height, static_cast<Int>(entries.size()));
    StoreEntries(entries);
}

}  // namespace

using namespace machine_tables;

// ---- Fixed tables ----

void BuildVic20Palette() { StoreFixedPalette("Commodore VIC-20", 176, 184, kVic20Palette); }
void BuildC64Palette() { StoreFixedPalette("Commodore 64/128", 160, 200, kC64Palette); }
void BuildAppleIIPalette() { StoreFixedPalette("Apple II", 140, 192, kAppleIIPalette); }
void BuildSharpMz800Palette() { StoreFixedPalette("Sharp MZ-800", 320, 200, kSharpMz800Palette); }
void BuildBbcMicroPalette() { StoreFixedPalette("BBC Micro", 320, 256, kBbcMicroPalette); }
void BuildThomsonPalette() { StoreFixedPalette("Thomson Computers", 320, 200, kThomsonPalette); }
void BuildMsx1Palette() { StoreFixedPalette("MSX Original", 256, 192, kMsx1Palette); }
void BuildAquariusPalette() { StoreFixedPalette("Mattel Aquarius", 80, 72, kAquariusPalette); }
void BuildArchimedesPalette() {
    StoreFixedPalette("Acorn Archimedes RISC OS", 800, 600, kArchimedesPalette);
}
void BuildCgaPalette() { StoreFixedPalette("IBM CGA (NTSC)", 320, 200, kCgaPalette); }
void BuildMacintoshIIPalette() {
    StoreFixedPalette("Apple Macintosh II 1987", 512, 384, kMacintoshIIPalette);
}
void BuildIos7IconsPalette() { StoreFixedPalette("iOS 7 icons", 744, 1392, kIos7IconsPalette); }
void BuildNesPalette() { StoreFixedPalette("NES", 256, 240, kNesPalette); }
void BuildIntellivisionPalette() {
    StoreFixedPalette("Intellivision", 159, 96, kIntellivisionPalette);
}
void BuildGameBoyPalette() { StoreFixedPalette("Game Boy", 160, 144, kGameBoyPalette); }

// Bright b and colour number k: entry 8b + k + 1; bit 1 of k red, bit 2 green, bit 0 blue.
void BuildZxSpectrumPalette() {
    SetPaletteHeader("ZX Spectrum", 256, 192, 16);
    for (Int bright = 0; bright <= 1; ++bright) {
        const Int level = bright == 0 ? 192 : 255;
        for (Int k = 0; k <= 7; ++k) {
            StorePaletteEntry(8 * bright + k + 1, (k & 2) ? level : 0, (k & 4) ? level : 0,
                       (k & 1) ? level : 0);
        }
    }
}

// ---- Hue-luminance grids ----

void BuildAtari2600Palette() { StoreFixedPalette("Atari 2600 (NTSC)", 192, 160, kAtari2600Palette); }
void BuildAtariXeXlPalette() { StoreFixedPalette("Atari XE/XL", 80, 192, kAtariXeXlPalette); }
void BuildC16Plus4Palette() {
    StoreFixedPalette("Commodore C-16 & Plus/4", 320, 200, kC16Plus4Palette);
}

// ---- Rule-built ----

// Four levels per channel, red slowest, blue fastest: entry 16r + 4g + b + 1.
void BuildSegaMasterSystemPalette() {
    SetPaletteHeader("Sega Master System", 256, 192, 64);
    for (Int r = 0; r <= 3; ++r)
        for (Int g = 0; g <= 3; ++g)
            for (Int b = 0; b <= 3; ++b) StorePaletteEntry(16 * r + 4 * g + b + 1, 85 * r, 85 * g, 85 * b);
}

// Colour number v = 0..63 in entry v + 1; bits 5..0 are secondary red, green, blue and
// primary red, green, blue; a channel is 170 for its primary bit plus 85 for its secondary.
void BuildEgaPalette() {
    SetPaletteHeader("IBM EGA", 640, 350, 64);
    for (Int v = 0; v <= 63; ++v) {
        const auto channel = [v](int primaryBit, int secondaryBit) {
            return 170 * ((v >> primaryBit) & 1) + 85 * ((v >> secondaryBit) & 1);
        };
        StorePaletteEntry(v + 1, channel(2, 5), channel(1, 4), channel(0, 3));
    }
}

// The 16 base colours, 14 greys, then nine rings of 24 hues each running from blue
// through magenta, red, yellow, green and cyan.
void BuildVgaPalette() {
    SetPaletteHeader("IBM VGA", 320, 200, 246);
    StoreEntries(kVgaBaseColours);
    Int entry = static_cast<Int>(std::size(kVgaBaseColours)) + 1;
    for (Int grey : kVgaGreys) StorePaletteEntry(entry++, grey, grey, grey);
    // Each hue as level numbers 0..4 (lo, l1, l2, l3, hi) for red, green, blue.
    static constexpr int kRingHues[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    for (const auto& levels : kVgaRingLevels) {
        for (const auto& hue : kRingHues) StorePaletteEntry(entry++, levels[hue[0]], levels[hue[1]], levels[hue[2]]);
    }
}

// Red and green at round(255 k / 7), blue at 85 b: entry 32r + 8b + g + 1.
void BuildSpec256Palette() {
    static constexpr Int kLevels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    SetPaletteHeader("Spectrum 256-Colors Emulator", 256, 192, 256);
    for (Int r = 0; r <= 7; ++r)
        for (Int b = 0; b <= 3; ++b)
            for (Int g = 0; g <= 7; ++g) StorePaletteEntry(32 * r + 8 * b + g + 1, kLevels[r], kLevels[g], 85 * b);
}

// ---- Amstrad CPC: one 27-colour table; title and width follow CpcMode ----

void BuildAmstradCpcPalette() {
    if (State.CpcMode == 3) {
        State.PaletteTitle = "Amstrad CPC (full)";
        State.NativeWidth = 160;
        State.NativeHeight = 200;
    } else if (State.CpcMode == 0) {
        State.PaletteTitle = "Amstrad CPC Mode 0";
        State.NativeWidth = 160;
        State.NativeHeight = 200;
    } else if (State.CpcMode == 1) {
        State.PaletteTitle = "Amstrad CPC Mode 1";
        State.NativeWidth = 320;
        State.NativeHeight = 200;
    } else if (State.CpcMode == 2) {
        State.PaletteTitle = "Amstrad CPC Mode 2";
        State.NativeWidth = 640;
        State.NativeHeight = 200;
    }
    State.PaletteCount = static_cast<Int>(std::size(kAmstradCpcPalette));
    StoreEntries(kAmstradCpcPalette);
}

// ---- Catalogue: the fixed machine items of the menu ----

std::span<const CatalogueEntry> MachineCatalogue() {
    static constexpr std::array<CatalogueEntry, 23> kItems = {{
        {3, BuildVic20Palette},
        {5, BuildAtariXeXlPalette},
        {6, BuildSpec256Palette},
        {8, BuildC64Palette},
        {9, BuildC16Plus4Palette},
        {10, BuildAppleIIPalette},
        {11, BuildSharpMz800Palette},
        {12, BuildMsx1Palette},
        {13, BuildZxSpectrumPalette},
        {40, BuildAtari2600Palette},
        {41, BuildMacintoshIIPalette},
        {42, BuildArchimedesPalette},
        {43, BuildBbcMicroPalette},
        {44, BuildCgaPalette},
        {45, BuildIntellivisionPalette},
        {46, BuildNesPalette},
        {47, BuildSegaMasterSystemPalette},
        {48, BuildThomsonPalette},
        {63, BuildGameBoyPalette},
        {81, BuildAquariusPalette},
        {84, BuildEgaPalette},
        {98, BuildVgaPalette},
        {230, BuildIos7IconsPalette},
    }};
    return kItems;
}
