// Helpers for the painting palette tests: run an item's builder on a zeroed state and read
// the palette back as lattice entries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "state/state.h"
#include "palettes/catalogue.h"

struct Rgb {
    Int Red;
    Int Green;
    Int Blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.Red << ", " << c.Green << ", " << c.Blue << ")";
}

inline PaletteBuilder FindArtBuilder(std::int64_t itemId) {
    for (auto catalogue : {ArtMastersCatalogue(), ArtModernCatalogue()})
        for (const CatalogueEntry& entry : catalogue)
            if (entry.ItemId == itemId) return entry.Build;
    return nullptr;
}

// Runs the item's builder; fails the test when the item has none.
inline void RunArtItem(std::int64_t itemId) {
    PaletteBuilder build = FindArtBuilder(itemId);
    ASSERT_NE(build, nullptr) << "no builder for item " << itemId;
    build();
}

inline Rgb PaletteRow(Int row) {
    return {State.PaletteTable[row][1], State.PaletteTable[row][2], State.PaletteTable[row][3]};
}

// Lattice level number of a channel value, or nothing when it is not one of the 8 levels.
inline std::optional<int> LevelNumber(Int value) {
    for (int k = 0; k < 8; ++k)
        if (value == 255 * k / 7) return k;
    return std::nullopt;
}

// Lattice entry 64 g + 8 r + b + 1 of a colour, or 0 when it is not a lattice colour.
inline int LatticeEntryOf(const Rgb& c) {
    auto r = LevelNumber(c.Red), g = LevelNumber(c.Green), b = LevelNumber(c.Blue);
    if (!r || !g || !b) return 0;
    return 64 * *g + 8 * *r + *b + 1;
}

// Builds the item on a zeroed state and returns its rows 1..N as lattice entries
// (0 for a row that is not a lattice colour).
inline std::vector<int> BuiltEntries(std::int64_t itemId) {
    ZeroProgramState();
    RunArtItem(itemId);
    std::vector<int> entries;
    for (Int row = 1; row <= State.PaletteCount && row <= 1024; ++row)
        entries.push_back(LatticeEntryOf(PaletteRow(row)));
    return entries;
}

inline std::set<int> BuiltEntrySet(std::int64_t itemId) {
    auto entries = BuiltEntries(itemId);
    return {entries.begin(), entries.end()};
}

// The grey levels (0..255) present in a palette.
inline std::vector<Int> GreysOf(std::int64_t itemId) {
    std::vector<Int> greys;
    const auto set = BuiltEntrySet(itemId);
    for (int k = 0; k < 8; ++k)
        if (set.count(73 * k + 1)) greys.push_back(255 * k / 7);
    return greys;
}
