/*
 * Builds a compact palette of the chosen entries in ascending entry order, so restricted matching
 * can search it and map each row back through Entry.
 */
#include "limited/restricted.h"

#include <algorithm>

#include "limited/ranking.h"

void BuildChosenPalette(const PaletteRows& table, Int n, std::span<const Int> places, ChosenPalette& out) {
    n = std::clamp<Int>(n, 0, 512);
    const std::vector<std::uint8_t> chosen = ChosenEntryFlags(places, n);
    out.Count = 0;
    out.Table[0] = {0, 0, 0, 0};
    out.Entry[0] = 0;
    for (Int j = 1; j <= n; ++j) {
        if (!chosen[static_cast<std::size_t>(j)]) continue;
        const Int row = ++out.Count;
        out.Table[static_cast<std::size_t>(row)] = table[static_cast<std::size_t>(j)];
        // Column 0 of each copied row is cleared.
        out.Table[static_cast<std::size_t>(row)][0] = 0;
        out.Entry[static_cast<std::size_t>(row)] = j;
    }
}
