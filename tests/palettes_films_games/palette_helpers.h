// Shared helpers of the film, game and scheme palette tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <tuple>

#include "state/state.h"
#include "palettes/catalogue.h"

using Colour = std::array<std::int64_t, 3>;

inline Colour EntryAt(std::int64_t entry) {
    return {State.PaletteTable[entry][1], State.PaletteTable[entry][2], State.PaletteTable[entry][3]};
}

inline Colour HexColour(std::uint32_t rrggbb) {
    return {(rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF};
}

// The builder of a menu item from the film or game/scheme catalogue.
inline PaletteBuilder FindBuilder(std::int64_t itemId) {
    for (auto catalogue : {MovieCatalogue(), GameSchemeCatalogue()})
        for (const auto& entry : catalogue)
            if (entry.ItemId == itemId) return entry.Build;
    return nullptr;
}

// What the dispatch does before a builder: rows 1..512 of the palette back to black.
inline void ClearPaletteRows() {
    for (int i = 1; i <= 512; ++i)
        for (int c = 1; c <= 3; ++c) State.PaletteTable[i][c] = 0;
}

// Zeroes the state, clears like the dispatch and runs the item's builder.
inline void BuildItem(std::int64_t itemId) {
    ZeroProgramState();
    PaletteBuilder build = FindBuilder(itemId);
    ASSERT_NE(build, nullptr) << "item " << itemId;
    ClearPaletteRows();
    build();
}

inline std::size_t DistinctColours(std::int64_t count) {
    std::set<Colour> seen;
    for (std::int64_t i = 1; i <= count; ++i) seen.insert(EntryAt(i));
    return seen.size();
}

inline bool IsLatticeLevel(std::int64_t value) {
    for (std::int64_t k = 0; k <= 7; ++k)
        if (255 * k / 7 == value) return true;
    return false;
}

// The lattice entry number of a colour on the lattice, if it is one.
inline std::optional<std::int64_t> LatticeEntryOf(const Colour& colour) {
    std::array<std::int64_t, 3> level{};
    for (int c = 0; c < 3; ++c) {
        bool found = false;
        for (std::int64_t k = 0; k <= 7; ++k)
            if (255 * k / 7 == colour[c]) {
                level[c] = k;
                found = true;
            }
        if (!found) return std::nullopt;
    }
    return 64 * level[1] + 8 * level[0] + level[2] + 1;
}
