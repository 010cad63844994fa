// Helpers shared by the machine and video-mode palette tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "state/state.h"

using Rgb = std::array<Int, 3>;

inline constexpr Int kSentinel = -7;

// A clean state whose whole palette table holds a value no builder writes, so that every
// cell a builder leaves alone can be told apart.
inline void ResetWithSentinelPalette() {
    ZeroProgramState();
    for (auto& row : State.PaletteTable) row.fill(kSentinel);
}

inline Rgb Entry(Int i) {
    return {State.PaletteTable[i][1], State.PaletteTable[i][2], State.PaletteTable[i][3]};
}

inline std::size_t DistinctEntries(Int first, Int last) {
    std::set<Rgb> seen;
    for (Int i = first; i <= last; ++i) seen.insert(Entry(i));
    return seen.size();
}

// Row 0, column 0 and every row above `lastWritten` still hold the sentinel.
inline void ExpectOnlyRowsWritten(Int lastWritten) {
    for (Int i = 0; i <= 1024; ++i) {
        ASSERT_EQ(State.PaletteTable[i][0], kSentinel) << "column 0 of row " << i;
        if (i == 0 || i > lastWritten) {
            ASSERT_EQ(Entry(i), (Rgb{kSentinel, kSentinel, kSentinel})) << "row " << i;
        }
    }
}

// Every channel of entries 1..n is in 0..255.
inline void ExpectChannelsInRange(Int n) {
    for (Int i = 1; i <= n; ++i)
        for (int c = 1; c <= 3; ++c) {
            ASSERT_GE(State.PaletteTable[i][c], 0) << "entry " << i;
            ASSERT_LE(State.PaletteTable[i][c], 255) << "entry " << i;
        }
}

// The set of values that one channel (1 red, 2 green, 3 blue) takes in entries 1..n.
inline std::set<Int> ChannelValues(int channel, Int n) {
    std::set<Int> values;
    for (Int i = 1; i <= n; ++i) values.insert(State.PaletteTable[i][channel]);
    return values;
}
