// The 33 palettes of the Movies and Serials menus: 32 grow from 21 base colours to 378
// entries by fixed shade offsets, and "V peřině" is a fixed table of 256 colours.
#include "palettes/movies/movies.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "palettes/catalogue.h"
#include "state/state.h"

namespace {

// ItemId is the menu item, Title becomes PaletteTitle, and the 21 packed colours go to entries
// 1..21 in order.
struct MovieRow {
    Int ItemId;
    const char* Title;
    std::array<std::uint32_t, 21> Base;  // RRGGBB
};

#include "palettes/movies/movie_tables.inc"

constexpr Int kBaseCount = 21;
constexpr Int kBlockCount = 17;
// Block 0 is the 21 base colours and blocks 1..17 are shifted copies, so 21 × 18 = 378 entries.
constexpr Int kExpandedCount = kBaseCount * (kBlockCount + 1);  // 378

// Shade offsets of blocks 1..17 (red, green, blue).
constexpr Int kMovieOffsets[kBlockCount][3] = {
    {+6, +6, +6}, {-6, -6, -6}, {+6, -6, +6}, {+6, -6, -6}, {-6, +6, +6}, {-6, +6, -6},
    {-6, -6, +6}, {+6, +6, -6}, {+6, +6, 0},  {-6, +6, 0},  {0, +6, +6},  {0, -6, 0},
    {0, +6, 0},   {0, 0, +6},   {0, 0, -6},   {-6, 0, 0},   {+6, 0, 0},
};

// Unpacks 0xRRGGBB into its channels, e.g. 0x12AB34 gives red 18, green 171, blue 52.
void StoreHexColor(Int entry, std::uint32_t rrggbb) {
    StorePaletteEntry(entry, (rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

// The base colours must be in entries 1..21 before ExpandMoviePalette runs, because it derives
// every other entry from them. The header sets PaletteCount to 378, since the expansion leaves the
// count alone.
void StoreMovieRow(const MovieRow& row) {
    SetPaletteHeader(row.Title, 1024, 768, kExpandedCount);
    for (Int m = 1; m <= kBaseCount; ++m) StoreHexColor(m, row.Base[m - 1]);
    ExpandMoviePalette();
}

// One builder per row of the film table.
template <std::size_t Row>
void BuildMoviePalette() {
    StoreMovieRow(kMovieRows[Row]);
}

// Gives one catalogue entry per film row, in table order, each with its own builder instantiation,
// then appends item 233 for the fixed palette last.
template <std::size_t... Rows>
constexpr std::array<CatalogueEntry, sizeof...(Rows) + 1> MakeMovieCatalogue(std::index_sequence<Rows...>) {
    return {{{kMovieRows[Rows].ItemId, &BuildMoviePalette<Rows>}..., {233, &BuildFixedMoviePalette}}};
}

constexpr auto kMovieCatalogue = MakeMovieCatalogue(std::make_index_sequence<std::size(kMovieRows)>());

}  // namespace

void ExpandMoviePalette() {
    auto& table = State.PaletteTable;
    for (Int k = 1; k <= kBlockCount; ++k) {
        for (Int m = 1; m <= kBaseCount; ++m) {
            // For example, block k = 2 and base m = 5 gives entry 47, which is base 5 shifted by
            // {-6, -6, -6}.
            const Int entry = kBaseCount * k + m;
            for (int c = 1; c <= 3; ++c) table[entry][c] = table[m][c] + kMovieOffsets[k - 1][c - 1];
        }
    }
    // Clamping starts at entry 22, so the base colours are never altered. A base red of 3 with
    // offset -6 gives -3 and becomes 0; 252 + 6 gives 258 and becomes 255.
    for (Int entry = kBaseCount + 1; entry <= kExpandedCount; ++entry) {
        for (int c = 1; c <= 3; ++c)
            if (table[entry][c] < 0) table[entry][c] = 0;
        for (int c = 1; c <= 3; ++c)
            if (table[entry][c] > 255) table[entry][c] = 255;
    }
}

void BuildFixedMoviePalette() {
    // The 256 table colours go straight to entries 1..256, with no shading blocks.
    SetPaletteHeader("V pe\u0159in\u011B", 1024, 768, 256);
    for (Int i = 1; i <= 256; ++i) StoreHexColor(i, kFixedMovieColors[i - 1]);
}

std::span<const CatalogueEntry> MovieCatalogue() { return kMovieCatalogue; }
