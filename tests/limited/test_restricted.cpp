#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "limited/ranking.h"
#include "limited/restricted.h"
#include "literal_match.h"

namespace {

PaletteRows RandomPalette(std::mt19937& rng, Int n) {
    PaletteRows table{};
    std::uniform_int_distribution<Int> channel(0, 255);
    for (Int i = 1; i <= n; ++i) table[static_cast<std::size_t>(i)] = {0, channel(rng), channel(rng), channel(rng)};
    return table;
}

// What the restricted pass gives: the search over the chosen entries alone, mapped back.
Int RestrictedMatch(const ChosenPalette& chosen, Int r, Int g, Int b, const LiteralMatchSettings& s) {
    return chosen.Entry[static_cast<std::size_t>(LiteralMatch(chosen.Table, chosen.Count, r, g, b, s))];
}

TEST(BuildChosenPalette, ChosenEntriesInEntryOrderWithTheirNumbers) {
    PaletteRows table{};
    for (Int i = 1; i <= 27; ++i) table[static_cast<std::size_t>(i)] = {0, i, i + 1, i + 2};
    ChosenPalette chosen;
    const std::vector<Int> places{20, 3, 20, 0, 99};
    BuildChosenPalette(table, 27, places, chosen);
    ASSERT_EQ(chosen.Count, 2);
    EXPECT_EQ(chosen.Entry[1], 3);
    EXPECT_EQ(chosen.Entry[2], 20);
    EXPECT_EQ(chosen.Entry[0], 0);
    EXPECT_EQ(chosen.Table[1], (std::array<Int, 4>{0, 3, 4, 5}));
    EXPECT_EQ(chosen.Table[2], (std::array<Int, 4>{0, 20, 21, 22}));
    EXPECT_EQ(chosen.Table[0], (std::array<Int, 4>{0, 0, 0, 0}));
}

// Across the matching variants, with random palettes, pixels and choices, the search over
// the chosen entries alone lands on the entry of the full search that accepts only them.
TEST(RestrictedMatching, EqualsTheFullSearchWithOnlyChosenEntriesAccepted) {
    std::mt19937 rng(1234);
    const std::vector<LiteralMatchSettings> variants{
        {2, false, 0, false, 0}, {2, true, 2, false, 0},  {2, true, 40, false, 0}, {2, false, 0, true, 0},
        {3, false, 0, false, 0}, {1, false, 0, true, 10}, {0, false, 0, false, 0}, {0, false, 0, true, 0},
        {4, true, 13, true, 5},  {2, true, 110, true, 30},
    };
    std::uniform_int_distribution<Int> pixel(-20, 280);
    for (const Int n : {27, 128, 512}) {
        for (const Int k : {2, 4, 16, 64, 256}) {
            if (k > n) continue;
            const PaletteRows table = RandomPalette(rng, n);
            std::vector<Int> places(static_cast<std::size_t>(k));
            std::uniform_int_distribution<Int> entry(1, n);
            for (Int& place : places) place = entry(rng);
            const std::vector<std::uint8_t> flags = ChosenEntryFlags(places, n);
            const std::vector<bool> allowed(flags.begin(), flags.end());
            ChosenPalette chosen;
            BuildChosenPalette(table, n, places, chosen);
            for (const LiteralMatchSettings& s : variants) {
                for (int i = 0; i < 300; ++i) {
                    const Int r = pixel(rng), g = pixel(rng), b = pixel(rng);
                    const Int expected = LiteralMatch(table, n, r, g, b, s, allowed);
                    ASSERT_EQ(RestrictedMatch(chosen, r, g, b, s), expected)
                        << "N " << n << " K " << k << " p " << s.Exponent << " pixel " << r << "," << g << "," << b;
                    if (expected != 0) {
                        ASSERT_TRUE(allowed[static_cast<std::size_t>(expected)]);
                    }
                }
            }
        }
    }
}

TEST(RestrictedMatching, EveryEntryChosenGivesTheFullSearch) {
    std::mt19937 rng(77);
    const PaletteRows table = RandomPalette(rng, 64);
    std::vector<Int> places;
    for (Int e = 64; e >= 1; --e) places.push_back(e);
    ChosenPalette chosen;
    BuildChosenPalette(table, 64, places, chosen);
    std::uniform_int_distribution<Int> pixel(0, 255);
    const LiteralMatchSettings s{};
    for (int i = 0; i < 2000; ++i) {
        const Int r = pixel(rng), g = pixel(rng), b = pixel(rng);
        ASSERT_EQ(RestrictedMatch(chosen, r, g, b, s), LiteralMatch(table, 64, r, g, b, s));
    }
}

class RestrictedCases : public ::testing::Test {
protected:
    void SetUp() override {
        // Entry 1 black, 2 dark red, 3 white, 4 pure green, 5 mid grey.
        table_[1] = {0, 0, 0, 0};
        table_[2] = {0, 120, 0, 0};
        table_[3] = {0, 255, 255, 255};
        table_[4] = {0, 0, 255, 0};
        table_[5] = {0, 128, 128, 128};
    }
    Int Match(std::vector<Int> places, Int r, Int g, Int b, LiteralMatchSettings s = {}) {
        ChosenPalette chosen;
        BuildChosenPalette(table_, 5, places, chosen);
        return RestrictedMatch(chosen, r, g, b, s);
    }
    PaletteRows table_{};
};

TEST_F(RestrictedCases, NearestEntryNotChosenGivesNearestChosen) {
    EXPECT_EQ(Match({1, 3}, 120, 120, 120), 1);  // grey 5 is nearest but not chosen
    EXPECT_EQ(Match({1, 3}, 140, 140, 140), 3);
    EXPECT_EQ(Match({5, 2}, 110, 5, 5), 2);
}

TEST_F(RestrictedCases, ExponentZeroTakesTheHighestChosenEntry) {
    LiteralMatchSettings s;
    s.Exponent = 0;
    EXPECT_EQ(Match({1, 3, 2}, 10, 200, 30, s), 3);
    EXPECT_EQ(Match({2, 2}, 255, 255, 255, s), 2);
}

TEST_F(RestrictedCases, FilterRejectingEveryChosenEntryLeavesThePixelBlack) {
    LiteralMatchSettings s;
    s.DominantBox = true;
    s.Threshold = 0;
    // Pixel (0, 0, 200): B - G = 200, G - R = 0, B - R = 200. Entry 4 (0, 255, 0) fails all
    // three pairs; grey 5 (differences 0) passes the second pair.
    ASSERT_TRUE(DominantFilterPasses(128, 128, 128, 0, 0, 200, 0));
    ASSERT_FALSE(DominantFilterPasses(0, 255, 0, 0, 0, 200, 0));
    EXPECT_EQ(Match({4}, 0, 0, 200, s), 0);
    EXPECT_EQ(Match({4, 5}, 0, 0, 200, s), 5);
}

TEST_F(RestrictedCases, PenaltyToleranceLetsTheLaterChosenEntryWin) {
    LiteralMatchSettings s;
    s.Penalty = true;
    s.Tolerance = 500;
    // Black accepted first (17.3, record 17), then white (424.4) within the tolerance.
    EXPECT_EQ(Match({1, 3}, 10, 10, 10, s), 3);
    s.Tolerance = 2;
    EXPECT_EQ(Match({1, 3}, 10, 10, 10, s), 1);
}

}  // namespace
