/*
 * Checks that BuildDominantCubePalette writes an 8 by 8 by 8 lattice into palette rows 1 to 512,
 * with each channel level k being k*255/7 truncated, e.g. k = 4 gives 145. It also sets the title,
 * a 1024x768 native size and a count of 512. Row 0, rows above 512 and DominantCount must keep
 * their values.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "state/state.h"
#include "dominant/dominant.h"

namespace {

// Returns the red, green and blue columns (1 to 3) of a row and skips column 0.
std::tuple<Int, Int, Int> Entry(Int i) {
    const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
    return {row[1], row[2], row[3]};
}

TEST(BuildDominantCubePalette, LatticeTitleAndNativeSizeWhateverCameBefore) {
    ZeroProgramState();
    // An earlier 16-colour dominant palette, odd rows outside the lattice.
    State.PaletteCount = 16;
    State.PaletteTitle = "Something else";
    State.NativeWidth = 320;
    State.NativeHeight = 200;
    for (Int i = 1; i <= 16; ++i) State.PaletteTable[static_cast<std::size_t>(i)] = {0, 1, 2, 3};
    State.PaletteTable[700] = {0, 7, 7, 7};
    State.DominantCount = 64;

    BuildDominantCubePalette();

    EXPECT_EQ(State.PaletteTitle, "Dominant Colors");
    EXPECT_EQ(State.NativeWidth, 1024);
    EXPECT_EQ(State.NativeHeight, 768);
    EXPECT_EQ(State.PaletteCount, 512);
    EXPECT_EQ(State.DominantCount, 64);
    // Blue changes fastest, then red, then green: row = green*64 + red*8 + blue + 1, so row 73 is
    // green 1, red 1, blue 0, which gives (36, 36, 0).
    EXPECT_EQ(Entry(1), std::make_tuple(0, 0, 0));
    EXPECT_EQ(Entry(2), std::make_tuple(0, 0, 36));
    EXPECT_EQ(Entry(3), std::make_tuple(0, 0, 72));
    EXPECT_EQ(Entry(5), std::make_tuple(0, 0, 145));
    EXPECT_EQ(Entry(7), std::make_tuple(0, 0, 218));
    EXPECT_EQ(Entry(8), std::make_tuple(0, 0, 255));
    EXPECT_EQ(Entry(9), std::make_tuple(36, 0, 0));
    EXPECT_EQ(Entry(57), std::make_tuple(255, 0, 0));
    EXPECT_EQ(Entry(64), std::make_tuple(255, 0, 255));
    EXPECT_EQ(Entry(65), std::make_tuple(0, 36, 0));
    EXPECT_EQ(Entry(73), std::make_tuple(36, 36, 0));
    EXPECT_EQ(Entry(449), std::make_tuple(0, 255, 0));
    EXPECT_EQ(Entry(512), std::make_tuple(255, 255, 255));
    std::set<std::tuple<Int, Int, Int>> distinct;
    for (Int i = 1; i <= 512; ++i) distinct.insert(Entry(i));
    // 512 different triples means that no two lattice points coincide.
    EXPECT_EQ(distinct.size(), 512u);
    EXPECT_EQ(Entry(0), std::make_tuple(0, 0, 0));
    EXPECT_EQ(State.PaletteTable[700][1], 7);
}

}  // namespace
