/*
 * Turns a dominant-colour ranking into the current palette. CollectChosenColours reads the colours
 * of the lattice entries that DominantIndex names, in entry order. StoreDominantPalette copies
 * them into DominantPalette and then into the first K PaletteTable rows. BuildDominantCubePalette
 * sets up the 512-entry lattice that the analysis matches against. StoreDominantPalette collects
 * all colours before it writes any PaletteTable row, so it reads the lattice unchanged.
 */
#include "dominant/dominant_palette.h"

#include <algorithm>

#include "dominant/dominant.h"
#include "limited/ranking.h"
#include "palettes/catalogue.h"
#include "state/state.h"

std::vector<Rgb> CollectChosenColours(const PaletteRows& table, Int n, std::span<const Int> places) {
    // Clamping keeps j within the 512 lattice entries; with n = 0 no entry is read and the result
    // is empty.
    n = std::clamp<Int>(n, 0, 512);
    const std::vector<std::uint8_t> chosen = ChosenEntryFlags(places, n);
    std::vector<Rgb> colours;
    for (Int j = 1; j <= n; ++j) {
        if (!chosen[static_cast<std::size_t>(j)]) continue;
        const auto& row = table[static_cast<std::size_t>(j)];
        colours.push_back({row[1], row[2], row[3]});
    }
    return colours;
}

void StoreDominantPalette() {
    // K is clamped to the 256 DominantIndex places; with DominantCount 300, only places 1..256 are
    // read.
    const Int k = std::clamp<Int>(State.DominantCount, 0, 256);
    const std::vector<Rgb> colours = CollectChosenColours(
        State.PaletteTable, State.PaletteCount, std::span<const Int>(State.DominantIndex.data() + 1, static_cast<std::size_t>(k)));

    // The ranking gives K different entries, so K rows are filled; should a place name no
    // entry, its row is black rather than a colour left by an earlier analysis.
    for (Int r = 1; r <= k; ++r) {
        auto& row = State.DominantPalette[static_cast<std::size_t>(r)];
        const bool filled = r <= static_cast<Int>(colours.size());
        for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(c + 1)] = filled ? colours[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)] : 0;
    }
    // From now on matching sees only entries 1..K, although the rows above K keep their lattice
    // colours.
    State.PaletteCount = k;
    for (Int i = 1; i <= k; ++i) {
        for (std::size_t c = 1; c <= 3; ++c) State.PaletteTable[static_cast<std::size_t>(i)][c] = State.DominantPalette[static_cast<std::size_t>(i)][c];
    }
}

void BuildDominantCubePalette() {
    State.PaletteTitle = "Dominant Colors";
    State.NativeWidth = 1024;
    State.NativeHeight = 768;
    State.PaletteCount = 512;
    StoreNineBitLattice();
}
