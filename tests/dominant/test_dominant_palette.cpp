/*
 * Checks how StoreDominantPalette installs the chosen dominant colours. The fixture fills entries
 * 1..512 of PaletteTable with an 8×8×8 lattice, and each test writes entry numbers into
 * DominantIndex places 1..K. After the call, rows 1..K of DominantPalette and of PaletteTable must
 * hold the chosen entries' colours sorted by entry number, and PaletteCount must become K. Entries
 * above K, the title and the native size must stay as they were. CollectChosenColours is also
 * checked on its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "state/state.h"
#include "dominant/dominant_palette.h"

namespace {

// The lattice colour of entry i (green slowest, blue fastest).
Rgb LatticeColour(Int i) {
    // Entry numbers start at 1, so n runs 0..511, and level spreads 0..7 over 0..255 by integer
    // division: entry 9 gives n = 8, red level(1) = 36, green and blue 0; entry 512 gives 7 on all
    // three channels, which is white.
    const Int n = i - 1;
    auto level = [](Int k) { return 255 * k / 7; };
    return {level((n / 8) % 8), level(n / 64), level(n % 8)};
}

class DominantPaletteInstall : public ::testing::Test {
protected:
    // PaletteTable rows and channel columns are indexed from 1, and column 0 is never written;
    // tests also call SetUp by hand to reset the state.
    void SetUp() override {
        ZeroProgramState();
        State.PaletteTitle = "Dominant Colors";
        State.NativeWidth = 1024;
        State.NativeHeight = 768;
        State.PaletteCount = 512;
        for (Int i = 1; i <= 512; ++i) {
            const Rgb c = LatticeColour(i);
            for (std::size_t ch = 0; ch < 3; ++ch) State.PaletteTable[static_cast<std::size_t>(i)][ch + 1] = c[ch];
        }
    }
    // Place r + 1 gets places[r], so the vector's first element is place 1.
    void SetPlaces(const std::vector<Int>& places) {
        for (std::size_t r = 0; r < places.size(); ++r) State.DominantIndex[r + 1] = places[r];
    }
    Rgb Entry(Int i) const {
        const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
        return {row[1], row[2], row[3]};
    }
    Rgb DominantRow(Int r) const {
        const auto& row = State.DominantPalette[static_cast<std::size_t>(r)];
        return {row[1], row[2], row[3]};
    }
};

TEST_F(DominantPaletteInstall, ChosenEntriesInAscendingEntryOrderWhateverTheirPlaces) {
    const std::vector<Int> ascending{1, 2, 5, 8, 9, 17, 57, 64, 65, 73, 100, 200, 300, 400, 449, 512};
    const std::vector<std::vector<Int>> orders{
        {300, 5, 17, 512, 1, 64, 200, 9, 73, 449, 57, 8, 2, 65, 100, 400},
        {512, 449, 400, 300, 200, 100, 73, 65, 64, 57, 17, 9, 8, 5, 2, 1},
    };
    for (const std::vector<Int>& places : orders) {
        // Resets the palette, because the previous round overwrote entries 1..16.
        SetUp();
        State.DominantCount = 16;
        SetPlaces(places);
        StoreDominantPalette();
        EXPECT_EQ(State.PaletteCount, 16);
        for (Int r = 1; r <= 16; ++r) {
            EXPECT_EQ(DominantRow(r), LatticeColour(ascending[static_cast<std::size_t>(r - 1)])) << r;
            EXPECT_EQ(Entry(r), LatticeColour(ascending[static_cast<std::size_t>(r - 1)])) << r;
        }
        EXPECT_EQ(Entry(1), (Rgb{0, 0, 0}));
        EXPECT_EQ(Entry(16), (Rgb{255, 255, 255}));
        // Entries above K keep their lattice colours; title and native size stay.
        for (Int i = 17; i <= 512; ++i) ASSERT_EQ(Entry(i), LatticeColour(i)) << i;
        EXPECT_EQ(State.PaletteTitle, "Dominant Colors");
        EXPECT_EQ(State.NativeWidth, 1024);
        EXPECT_EQ(State.NativeHeight, 768);
    }
}

TEST_F(DominantPaletteInstall, PlacesAboveKAreNotRead) {
    State.DominantCount = 16;
    std::vector<Int> places;
    for (Int e = 100; e < 116; ++e) places.push_back(e);
    // If place 17 were read, entry 3 would sort before 100..115, so the expected rows prove that
    // only K places count.
    places.push_back(3);  // place 17
    SetPlaces(places);
    StoreDominantPalette();
    for (Int r = 1; r <= 16; ++r) EXPECT_EQ(Entry(r), LatticeColour(99 + r));
}

TEST_F(DominantPaletteInstall, TwoHundredFiftySixDifferentEntries) {
    State.DominantCount = 256;
    std::vector<Int> places;
    for (Int e = 512; e > 0; e -= 2) places.push_back(e);  // 256 even entries, most used first
    SetPlaces(places);
    StoreDominantPalette();
    EXPECT_EQ(State.PaletteCount, 256);
    for (Int r = 1; r <= 256; ++r) EXPECT_EQ(Entry(r), LatticeColour(2 * r));
    for (Int i = 257; i <= 512; ++i) ASSERT_EQ(Entry(i), LatticeColour(i));
}

TEST_F(DominantPaletteInstall, NothingOfAnEarlierInstallationIsLeftInThePalette) {
    // An earlier installation filled rows with colours; a place naming no entry now must
    // not bring them back.
    for (Int r = 1; r <= 16; ++r) State.DominantPalette[static_cast<std::size_t>(r)] = {0, 9, 9, 9};
    State.DominantCount = 16;
    std::vector<Int> places{40, 512};
    // Places 3..16 are 0, which names no entry, so rows 3..16 must come out black rather than the
    // 9 9 9 left in DominantPalette, while PaletteCount is still K.
    places.resize(16, 0);
    SetPlaces(places);
    StoreDominantPalette();
    EXPECT_EQ(State.PaletteCount, 16);
    EXPECT_EQ(Entry(1), LatticeColour(40));
    EXPECT_EQ(Entry(2), LatticeColour(512));
    for (Int r = 3; r <= 16; ++r) EXPECT_EQ(Entry(r), (Rgb{0, 0, 0})) << r;
}

TEST(CollectChosenColours, RepeatsAndOutOfRangePlacesGiveOneRowPerEntry) {
    PaletteRows table{};
    for (Int i = 1; i <= 5; ++i) table[static_cast<std::size_t>(i)] = {0, i, 10 * i, 100 + i};
    table[6] = {0, 66, 66, 66};  // beyond N: never taken
    // 0 and 6 lie outside 1..N = 5 and the three 4s collapse into one, which leaves entries 2 and
    // 4 in ascending order; their table rows {0, i, 10i, 100 + i} give the expected colours.
    const std::vector<Int> places{4, 4, 0, 6, 2, 4};
    const std::vector<Rgb> colours = CollectChosenColours(table, 5, places);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], (Rgb{2, 20, 102}));
    EXPECT_EQ(colours[1], (Rgb{4, 40, 104}));
}

}  // namespace
