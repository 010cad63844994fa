// Facts of the game, application, colour-scheme and curious tables: distinct colours,
// repeated entries and value sets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "palette_helpers.h"
#include "palettes/modes/lattice.h"

namespace {

// Positions of every colour that stands more than once, grouped by colour.
std::vector<std::vector<std::int64_t>> RepeatedPositions(std::int64_t count) {
    // Maps each colour to every 1-based position that holds it. Because i rises, each position
    // list comes out ascending, and std::map needs Colour to be ordered.
    std::map<Colour, std::vector<std::int64_t>> where;
    for (std::int64_t i = 1; i <= count; ++i) where[EntryAt(i)].push_back(i);
    std::vector<std::vector<std::int64_t>> repeats;
    // Colours seen only once are dropped, so a palette with no repeats yields an empty list, which
    // is what the {} rows in the cases compare against.
    for (auto& [colour, positions] : where)
        if (positions.size() > 1) repeats.push_back(positions);
    // Vectors compare lexicographically, so sorting orders the groups by first position whatever
    // the map's colour order was; e.g. {{8, 18}, {1, 17}} becomes {{1, 17}, {8, 18}}.
    std::sort(repeats.begin(), repeats.end());
    return repeats;
}

// One expectation row: the item to build, its count of distinct colours among entries
// 1..PaletteCount, and its groups of equal entries in the form RepeatedPositions returns.
struct RepeatCase {
    std::int64_t ItemId;
    std::size_t Distinct;
    std::vector<std::vector<std::int64_t>> Repeats;  // sorted by first position
};

TEST(GameSchemePalettes, DistinctColoursAndRepeatedEntries) {
    const std::vector<RepeatCase> cases = {
        {49, 236, {}},  // repeats checked below
        {58, 191, {{2, 90}}},
        {82, 18, {{1, 17}, {8, 18}}},  // entry 17 is black, as entry 1
        {50,
         246,
         {{3, 27}, {4, 18}, {33, 56}, {47, 219}, {49, 194}, {53, 225}, {161, 177}, {200, 201}, {211, 212}, {233, 255}}},
        {62, 29, {}},
        {59, 247, {{1, 128, 144, 176}, {27, 102}, {29, 103}, {30, 95}, {32, 96, 104}, {143, 192}}},
        {85, 16, {}},
        {86, 16, {}},
        {87, 15, {}},
        {88, 250, {{1, 250, 251, 252, 253, 254, 255}}},
        {89, 250, {{8, 22}, {9, 28}, {33, 56}, {96, 97}, {125, 250}, {126, 254}}},
        {60, 20, {}},
        {61, 10, {}},
        {83, 30, {{5, 27}, {16, 24}}},
        {94, 16, {{7, 17}}},
        {95, 28, {{9, 20}, {12, 17}, {15, 22}, {28, 31, 32}}},
        {345, 143, {}},
        {348, 192, {}},  // repeats checked below
    };
    for (const auto& item : cases) {
        // SCOPED_TRACE tags any failure inside this iteration with the item number, since the same
        // assertions run for every row.
        SCOPED_TRACE("item " + std::to_string(item.ItemId));
        BuildItem(item.ItemId);
        EXPECT_EQ(DistinctColours(State.PaletteCount), item.Distinct);
        // Items 49 and 348 skip the group comparison; their repeats are asserted piece by piece in
        // the two tests further down that build those items.
        if (item.ItemId != 49 && item.ItemId != 348) {
            EXPECT_EQ(RepeatedPositions(State.PaletteCount), item.Repeats);
        }
    }
}

TEST(GameSchemePalettes, MonkeyIslandRepeatsItsSecondRamp) {
    BuildItem(49);
    // The failure message carries the offset i; e.g. i = 0 compares entry 241 with 17, and i = 15
    // compares 256 with 32.
    for (std::int64_t i = 0; i < 16; ++i) EXPECT_EQ(EntryAt(241 + i), EntryAt(17 + i)) << i;
    EXPECT_EQ(EntryAt(49), (Colour{56, 0, 0}));
    EXPECT_EQ(EntryAt(17), (Colour{56, 0, 0}));
    EXPECT_EQ(EntryAt(96), EntryAt(80));
    EXPECT_EQ(EntryAt(96), (Colour{255, 211, 255}));
    EXPECT_EQ(EntryAt(193), (Colour{0, 28, 0}));
    EXPECT_EQ(EntryAt(194), EntryAt(178));
    EXPECT_EQ(EntryAt(178), (Colour{0, 44, 0}));
    EXPECT_EQ(EntryAt(193), EntryAt(177));
}

// Entry 17 of "Silkworm (Amiga)" has no colour of its own; the builder stores it as black,
// so it never keeps what an earlier palette left there.
TEST(GameSchemePalettes, SilkwormEntry17IsBlackWhateverWasThere) {
    // Zeroing and then planting 123 in every channel of row 17 lets the test tell a written black
    // from a row that was merely left alone.
    ZeroProgramState();
    for (int c = 1; c <= 3; ++c) State.PaletteTable[17][c] = 123;
    FindBuilder(82)();
    // Twenty entries with the two repeated pairs listed for item 82 give its 18 distinct colours:
    // 20 - 2 = 18.
    EXPECT_EQ(State.PaletteCount, 20);
    EXPECT_EQ(EntryAt(16), (Colour{221, 221, 238}));
    EXPECT_EQ(EntryAt(17), (Colour{0, 0, 0}));
    EXPECT_EQ(EntryAt(18), (Colour{255, 0, 0}));
    EXPECT_EQ(EntryAt(8), (Colour{255, 0, 0}));
}

TEST(GameSchemePalettes, ChannelValueSets) {
    // ASSERT stops at the first bad channel, so one broken row does not flood the output with up
    // to 768 failures; 252 is the largest multiple of 4 below 256.
    BuildItem(89);  // Wolfenstein: multiples of 4 only
    for (std::int64_t i = 1; i <= 256; ++i)
        for (int c = 1; c <= 3; ++c) {
            ASSERT_EQ(State.PaletteTable[i][c] % 4, 0) << "entry " << i;
            ASSERT_LE(State.PaletteTable[i][c], 252);
        }
    EXPECT_EQ(EntryAt(16), (Colour{252, 252, 252}));
    EXPECT_EQ(EntryAt(256), (Colour{152, 0, 136}));

    // Entry 256 is left out of the rule and pinned instead, to the same value as entry 256 of item
    // 89.
    BuildItem(88);  // Doom: non-zero channels are 3 more than a multiple of 4, except entry 256
    for (std::int64_t i = 1; i <= 255; ++i)
        for (int c = 1; c <= 3; ++c)
            if (State.PaletteTable[i][c] != 0) {
                // Zero channels are skipped because 0 % 4 is 0; a channel of 255 passes since 255
                // % 4 is 3.
                ASSERT_EQ(State.PaletteTable[i][c] % 4, 3) << "entry " << i;
            }
    EXPECT_EQ(EntryAt(256), (Colour{152, 0, 136}));

    BuildItem(95);  // Kodachrome: web-safe levels
    for (std::int64_t i = 1; i <= 33; ++i)
        for (int c = 1; c <= 3; ++c) ASSERT_EQ(State.PaletteTable[i][c] % 51, 0) << "entry " << i;

    // Only entries 1..4 are checked, and each of their channels must be exactly 0 or 170.
    BuildItem(205);  // BIOS: 0 or 170
    for (std::int64_t i = 1; i <= 4; ++i)
        for (int c = 1; c <= 3; ++c) EXPECT_TRUE(State.PaletteTable[i][c] == 0 || State.PaletteTable[i][c] == 170);

    BuildItem(86);
    EXPECT_EQ(EntryAt(4), (Colour{2, 2, 2}));

    BuildItem(60);  // no pure black
    for (std::int64_t i = 1; i <= 20; ++i) EXPECT_NE(EntryAt(i), (Colour{0, 0, 0})) << "entry " << i;
    // The expected entries sit one step above black in red alone, so a builder that drops small
    // values to zero would fail the loop above.
    EXPECT_EQ(EntryAt(6), (Colour{1, 0, 0}));
    EXPECT_EQ(EntryAt(20), (Colour{1, 0, 4}));
}

// Entry i must lie near cube corner i: every channel is either at most 63 or at least 250, and i
// equals 1 plus 2 for high red, 4 for high green and 1 for high blue. For example, entry 3 (255,
// 47, 21) has only red high, giving 1 + 2 = 3.
TEST(GameSchemePalettes, TeletextRunsThroughTheCubeCorners) {
    BuildItem(204);
    for (std::int64_t i = 1; i <= 8; ++i) {
        Colour e = EntryAt(i);
        std::int64_t corner = 1;
        const std::int64_t weight[3] = {2, 4, 1};  // red, green, blue
        for (int c = 0; c < 3; ++c) {
            // A channel between 64 and 249 fails outright, so each channel has to be clearly low
            // or clearly high.
            ASSERT_TRUE(e[c] <= 63 || e[c] >= 250) << "entry " << i;
            if (e[c] >= 250) corner += weight[c];
        }
        EXPECT_EQ(corner, i);
    }
    EXPECT_EQ(EntryAt(2), (Colour{0, 39, 252}));
    EXPECT_EQ(EntryAt(3), (Colour{255, 47, 21}));
    EXPECT_EQ(EntryAt(5), (Colour{0, 250, 44}));
}

TEST(GameSchemePalettes, SpectralColoursAreARisingLatticeSubsetWithoutGreys) {
    BuildItem(345);
    // previous starts at 0, so the first entry's lattice index only has to be positive; after that
    // each index must exceed the one before.
    std::int64_t previous = 0;
    for (std::int64_t i = 1; i <= 143; ++i) {
        Colour e = EntryAt(i);
        auto lattice = LatticeEntryOf(e);
        ASSERT_TRUE(lattice.has_value()) << "entry " << i;
        EXPECT_GT(*lattice, previous) << "entry " << i;
        previous = *lattice;
        EXPECT_FALSE(e[0] == e[1] && e[1] == e[2]) << "entry " << i;
        EXPECT_NE(e[1], 109) << "entry " << i;
    }
    EXPECT_EQ(EntryAt(1), (Colour{0, 0, 145}));
    EXPECT_EQ(EntryAt(12), (Colour{145, 0, 0}));
    EXPECT_EQ(EntryAt(143), (Colour{255, 255, 218}));
}

// Item 348 holds three rising lattice runs (1..42, 49..85, 95..137) with off-lattice entries
// between and after them. Its repeats come only from lattice colours.
TEST(GameSchemePalettes, MarsOneStretchesAndRepeats) {
    BuildItem(348);
    // ASSERT inside the lambda returns only from the lambda, so a failed run ends that run's
    // checks but not the later stretch calls.
    auto stretch = [](std::int64_t first, std::int64_t last, std::int64_t low, std::int64_t high) {
        std::int64_t previous = 0;
        for (std::int64_t i = first; i <= last; ++i) {
            auto lattice = LatticeEntryOf(EntryAt(i));
            ASSERT_TRUE(lattice.has_value()) << "entry " << i;
            ASSERT_GT(*lattice, previous) << "entry " << i;
            if (i == first) {
                EXPECT_EQ(*lattice, low);
            }
            if (i == last) {
                EXPECT_EQ(*lattice, high);
            }
            previous = *lattice;
        }
    };
    stretch(1, 42, 1, 511);
    stretch(49, 85, 82, 511);
    stretch(95, 137, 82, 511);
    for (auto [first, last] : {std::pair{43, 48}, std::pair{86, 94}, std::pair{138, 256}})
        for (std::int64_t i = first; i <= last; ++i)
            EXPECT_FALSE(LatticeEntryOf(EntryAt(i)).has_value()) << "entry " << i;

    // Counts repeat groups by size; checking positions[0] is enough because every position in a
    // group holds the same colour.
    std::map<std::size_t, int> byMultiplicity;
    for (const auto& positions : RepeatedPositions(256)) {
        ++byMultiplicity[positions.size()];
        EXPECT_TRUE(LatticeEntryOf(EntryAt(positions[0])).has_value());
    }
    // Eight pairs and 28 triples remove 8 + 56 = 64 entries from 256, which leaves the 192
    // distinct colours in the case row for item 348.
    EXPECT_EQ(byMultiplicity, (std::map<std::size_t, int>{{2, 8}, {3, 28}}));
    EXPECT_EQ(EntryAt(7), (Colour{72, 36, 36}));
    // Entry 7 recurs at 49 and 95, the starts of the second and third runs, which makes it one of
    // the triples.
    EXPECT_EQ(EntryAt(49), EntryAt(7));
    EXPECT_EQ(EntryAt(95), EntryAt(7));
}

// A short palette after a long one: only rows 1..N are written, the rest stay as the
// clearing left them.
TEST(GameSchemePalettes, ShortPaletteAfterLongOneLeavesClearedRows) {
    // Each pair builds a longer palette first, so any row the short builder leaves unwritten would
    // still show the long palette's colours if the clearing had not removed them.
    for (auto [longItem, shortItem] : {std::pair{50, 62}, std::pair{59, 87}, std::pair{83, 61}, std::pair{348, 205},
                                       std::pair{49, 253}}) {
        BuildItem(longItem);
        ClearPaletteRows();
        FindBuilder(shortItem)();
        // The check starts one past the short builder's own count; e.g. item 62 has 29 entries and
        // no repeats, so rows 30..512 must read black.
        for (std::int64_t i = State.PaletteCount + 1; i <= 512; ++i)
            ASSERT_EQ(EntryAt(i), (Colour{0, 0, 0})) << "item " << shortItem << " row " << i;
    }
}

}  // namespace
