#include <gtest/gtest.h>

#include <vector>

#include "state/state.h"
#include "limited/ranking.h"

namespace {

struct RankingCase {
    const char* Name;
    std::vector<Int> Counts;  // entries 1..N
    Int K;
    std::vector<Int> Places;  // expected places 1..K
};

class RankingTable : public ::testing::TestWithParam<RankingCase> {};

TEST_P(RankingTable, PlacesHoldDifferentEntriesMostUsedFirst) {
    const RankingCase& c = GetParam();
    const EntryRanking ranking = RankEntriesByUsage(c.Counts, c.K);
    EXPECT_EQ(ranking.Places, c.Places);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RankingTable,
    ::testing::Values(
        RankingCase{"DistinctCounts", {5, 40, 1, 17, 9}, 3, {2, 4, 5}},
        // Where counts differ the order is the plain descending one.
        RankingCase{"DistinctCountsAllPlaces", {5, 40, 1, 17, 9}, 5, {2, 4, 5, 1, 3}},
        // Entries 5 and 9 share the largest count: both are chosen, the higher one first.
        RankingCase{"TieForLargest", {0, 0, 0, 0, 50, 0, 0, 0, 50, 3}, 3, {9, 5, 10}},
        // Every pixel on entry 3 of 6, K 4: the unused entries follow, highest first.
        RankingCase{"OneEntryUsed", {0, 0, 120, 0, 0, 0}, 4, {3, 6, 5, 4}},
        RankingCase{"LastEntryUsed", {0, 0, 0, 0, 0, 120}, 4, {6, 5, 4, 3}},
        // No entry won a pixel: highest numbers first.
        RankingCase{"AllZero", {0, 0, 0, 0, 0}, 4, {5, 4, 3, 2}},
        // N below K and every entry used: the places after N hold 0.
        RankingCase{"FewerEntriesThanPlaces", {3, 7, 1}, 5, {2, 1, 3, 0, 0}},
        RankingCase{"FewerEntriesSomeZero", {0, 7, 0}, 4, {2, 3, 1, 0}},
        // A two-colour picture in a two-colour mode keeps both colours.
        RankingCase{"TwoColoursTied", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    2, {27, 26}},
        RankingCase{"TwoColoursEqualCounts", {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0},
                    2, {24, 2}},
        RankingCase{"ThreeWayTieInside", {4, 9, 4, 1, 4, 9}, 6, {6, 2, 5, 3, 1, 4}},
        RankingCase{"SingleEntry", {11}, 2, {1, 0}}),
    [](const ::testing::TestParamInfo<RankingCase>& test) { return std::string(test.param.Name); });

TEST(RankEntriesByUsage, SortedCountsAreTheCountsDescendingThenZero) {
    const EntryRanking ranking = RankEntriesByUsage(std::vector<Int>{5, 40, 1, 17, 9, 40}, 2);
    ASSERT_EQ(ranking.Sorted.size(), 512u);
    EXPECT_EQ((std::vector<Int>(ranking.Sorted.begin(), ranking.Sorted.begin() + 7)),
              (std::vector<Int>{40, 40, 17, 9, 5, 1, 0}));
    for (std::size_t i = 6; i < 512; ++i) EXPECT_EQ(ranking.Sorted[i], 0) << i;
}

TEST(RankEntriesByUsage, FullLatticeGivesKDifferentEntries) {
    std::vector<Int> counts(512, 0);
    // A handful of used entries with ties among them; the rest unused.
    counts[10] = 7;
    counts[200] = 7;
    counts[300] = 100;
    counts[511] = 2;
    const EntryRanking ranking = RankEntriesByUsage(counts, 256);
    ASSERT_EQ(ranking.Places.size(), 256u);
    std::vector<bool> seen(513, false);
    for (Int entry : ranking.Places) {
        ASSERT_GE(entry, 1);
        ASSERT_LE(entry, 512);
        EXPECT_FALSE(seen[static_cast<std::size_t>(entry)]) << "entry " << entry << " took two places";
        seen[static_cast<std::size_t>(entry)] = true;
    }
    EXPECT_EQ(ranking.Places[0], 301);
    EXPECT_EQ(ranking.Places[1], 201);
    EXPECT_EQ(ranking.Places[2], 11);
    EXPECT_EQ(ranking.Places[3], 512);
    EXPECT_EQ(ranking.Places[4], 511);  // first of the unused, highest number first
}

TEST(ChosenEntryFlags, RepeatsZeroAndOutOfRangeChooseAsTheyShould) {
    const std::vector<Int> places{4, 0, 4, 9, 30};
    const std::vector<std::uint8_t> chosen = ChosenEntryFlags(places, 27);
    ASSERT_EQ(chosen.size(), 28u);
    for (Int j = 0; j <= 27; ++j) EXPECT_EQ(chosen[static_cast<std::size_t>(j)] != 0, j == 4 || j == 9) << j;
}

class RankMostUsedEntriesState : public ::testing::Test {
protected:
    void SetUp() override { ZeroProgramState(); }
};

TEST_F(RankMostUsedEntriesState, WritesSortedCountAndPlacesOneToK) {
    State.PaletteCount = 27;
    State.UsageCount[0] = 99;  // pixels no entry accepted: no part in the ranking
    State.UsageCount[3] = 10;
    State.UsageCount[20] = 30;
    State.SortedCount[0] = -5;
    State.DominantIndex[0] = -6;
    RankMostUsedEntries(2);
    EXPECT_EQ(State.DominantIndex[1], 20);
    EXPECT_EQ(State.DominantIndex[2], 3);
    EXPECT_EQ(State.DominantIndex[3], 0);
    EXPECT_EQ(State.DominantIndex[4], 0);
    EXPECT_EQ(State.SortedCount[1], 30);
    EXPECT_EQ(State.SortedCount[2], 10);
    EXPECT_EQ(State.SortedCount[3], 0);
    EXPECT_EQ(State.SortedCount[0], -5);
    EXPECT_EQ(State.DominantIndex[0], -6);
    EXPECT_EQ(State.UsageCount[0], 99);
}

TEST_F(RankMostUsedEntriesState, EveryPixelOnOneEntryWithKFour) {
    State.PaletteCount = 512;
    State.UsageCount[512] = 512 * 384;
    RankMostUsedEntries(4);
    EXPECT_EQ(State.DominantIndex[1], 512);
    EXPECT_EQ(State.DominantIndex[2], 511);
    EXPECT_EQ(State.DominantIndex[3], 510);
    EXPECT_EQ(State.DominantIndex[4], 509);
    EXPECT_EQ(State.DominantIndex[5], 0);
}

}  // namespace
