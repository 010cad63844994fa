// The built-in palettes. Every builder follows one protocol: it sets PaletteTitle,
// NativeWidth, NativeHeight and PaletteCount, then entries 1..N of PaletteTable in
// ascending order, and reads no other state than the selectors named for it.
#pragma once

#include <cstdint>
#include <span>

#include "state/types.h"

using PaletteBuilder = void (*)();

// One palette item of the menu whose palette is a fixed (or rule-built) table.
struct CatalogueEntry {
    Int ItemId;
    PaletteBuilder Build;
};

// Fixed palettes by family, each as the list of its menu items and builders.
std::span<const CatalogueEntry> MachineCatalogue();       // computers, consoles, graphics cards
std::span<const CatalogueEntry> MovieCatalogue();         // films and series
std::span<const CatalogueEntry> GameSchemeCatalogue();    // games, applications, schemes, curious
std::span<const CatalogueEntry> ArtMastersCatalogue();    // old masters
std::span<const CatalogueEntry> ArtModernCatalogue();     // impressionist and modern painters

// Selector-driven builders.
void BuildAmstradCpcPalette();      // reads CpcMode
void BuildModePalette();            // reads RgbBitsMode, Msx2Mode, AtariStMode, Compensated332
void BuildAmigaPalette();           // reads AmigaAga
void BuildSamCoupePalette();        // title set by the caller
void BuildSamCoupeMode3Palette();   // title set by the caller
void BuildMsx2Palette();            // reads Msx2Mode

// Random palettes: read N from PaletteCount and leave it unchanged.
void BuildRandomPalette();
void BuildRandomMonoPalette();
void BuildRandomGreyPalette();

// Stores the 512-colour lattice (levels floor(255 k / 7), entry 64 g + 8 r + b + 1) into
// PaletteTable entries 1..512.
void StoreNineBitLattice();

// ---- the builder protocol's steps, shared by every family ---------------------------------
#include <string>

// Title, native size and N, in that order.
void SetPaletteHeader(const std::string& title, Int width, Int height, Int count);
// Title and native size only (builders that leave N as it is, or set it later).
void SetPaletteTitleAndSize(const std::string& title, Int width, Int height);
// One entry of the current palette: red, green and blue of row `entry`.
void StorePaletteEntry(Int entry, Int red, Int green, Int blue);
// Entries 1..size from entry numbers of the 512-colour lattice.
void StoreLatticeEntries(std::span<const std::int16_t> latticeEntries);
