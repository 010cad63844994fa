// The fixed palettes of games and applications, the colour schemes and the "Curious"
// palettes. Each menu item has its own builder; all of them copy one constant table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "palettes/catalogue.h"
#include "palettes/modes/lattice.h"
#include "state/state.h"

namespace {

// The channels of one fixed colour, each 0..255.
struct Rgb {
    std::uint8_t Red, Green, Blue;
};

// A row fills its palette from Entries, or from LatticeEntries when that span is not empty.
struct FixedPaletteRow {
    Int ItemId;
    const char* Title;
    Int Width;
    Int Height;
    Int Count;
    std::span<const Rgb> Entries;                 // the colours, or
    std::span<const std::int16_t> LatticeEntries;  // entry numbers of the 512-colour lattice
};

#include "palettes/games_schemes/fixed_tables.inc"

void StoreFixedPalette(const FixedPaletteRow& row) {
    SetPaletteHeader(row.Title, row.Width, row.Height, row.Count);
    // Lattice entries take precedence, and Entries is then not read.
    if (!row.LatticeEntries.empty()) {
        StoreLatticeEntries(row.LatticeEntries);
        return;
    }
    for (Int i = 1; i <= row.Count; ++i) {
        // The static_asserts below guarantee that Entries holds Count colours, so index i - 1
        // stays in range.
        const Rgb& colour = row.Entries[static_cast<std::size_t>(i - 1)];
        StorePaletteEntry(i, colour.Red, colour.Green, colour.Blue);
    }
}

// Every table holds exactly its N entries.
constexpr bool TablesMatchCounts(std::span<const FixedPaletteRow> rows) {
    for (const auto& row : rows) {
        const std::size_t size = row.LatticeEntries.empty() ? row.Entries.size() : row.LatticeEntries.size();
        if (static_cast<Int>(size) != row.Count) return false;
    }
    return true;
}
static_assert(TablesMatchCounts(kGamePalettes));
static_assert(TablesMatchCounts(kSchemePalettes));

// Binding the row as a template argument turns each row into a distinct function without
// arguments, which is what the PaletteBuilder pointer type requires.
template <std::size_t Row>
void BuildGamePalette() {
    StoreFixedPalette(kGamePalettes[Row]);
}

template <std::size_t Row>
void BuildSchemePalette() {
    StoreFixedPalette(kSchemePalettes[Row]);
}

template <std::size_t... Games, std::size_t... Schemes>
constexpr std::array<CatalogueEntry, sizeof...(Games) + sizeof...(Schemes)> MakeGameSchemeCatalogue(
    std::index_sequence<Games...>, std::index_sequence<Schemes...>) {
    // Games come first, then schemes, each in its table's order; every entry pairs a row's ItemId
    // with the builder for that same row.
    return {{{kGamePalettes[Games].ItemId, &BuildGamePalette<Games>}...,
             {kSchemePalettes[Schemes].ItemId, &BuildSchemePalette<Schemes>}...}};
}

// Built at compile time from the table sizes, so adding a row to either table adds its menu entry.
constexpr auto kGameSchemeCatalogue = MakeGameSchemeCatalogue(std::make_index_sequence<std::size(kGamePalettes)>(),
                                                              std::make_index_sequence<std::size(kSchemePalettes)>());

}  // namespace

std::span<const CatalogueEntry> GameSchemeCatalogue() { return kGameSchemeCatalogue; }
