// The restricted matching of the limited-colour conversions: only the chosen entries may
// become a pixel's colour. The nearest-entry rule compares each entry with the record of
// the entries accepted before it, in ascending order; offering the chosen entries alone,
// in their own ascending order, therefore gives the same entry as the full search that
// passes over every other entry. So the pass matches against a small palette of the
// chosen entries and maps each result back to its entry number.
#pragma once

#include <array>
#include <span>

#include "app/state.h"

struct ChosenPalette {
    Int Count = 0;                  // M, the number of chosen entries (at most K)
    PaletteRows Table{};            // rows 1..M: the chosen entries' colours, in entry order
    std::array<Int, 513> Entry{};   // Entry[i]: the palette entry of row i; Entry[0] = 0
};

// The entries 1..N of `table` that one of `places` names (0 and numbers above N name
// none; repeats count once), as a palette of their own. Row 0 stays black.
void BuildChosenPalette(const PaletteRows& table, Int n, std::span<const Int> places, ChosenPalette& out);
