// The dominant colours as the current palette: the chosen lattice entries, in entry order.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "state/types.h"

using Rgb = std::array<Int, 3>;

// The colours of the entries 1..N of `table` that one of `places` names, in ascending
// entry order, each once. Places holding 0 or a number above N name nothing.
std::vector<Rgb> CollectChosenColours(const PaletteRows& table, Int n, std::span<const Int> places);

// Steps of the installation that touch only the state: DominantPalette rows 1..K take the
// colours of the entries named in DominantIndex places 1..K (K = DominantCount) in entry
// order, PaletteCount := K and PaletteTable entries 1..K := DominantPalette rows 1..K.
// Title, native size and PaletteTable rows above K stay as they are.
void StoreDominantPalette();

// The installation after an analysis: StoreDominantPalette, then the palette strip of the
// K installed colours.
void InstallDominantPalette(ConversionDisplay* display = nullptr);
// The same, followed by the generic conversion to the K installed colours.
void InstallDominantPaletteAndConvert(ConversionDisplay* display = nullptr);
