// The restricted matching: only the chosen entries may be accepted, and the result is the
// full search's rule with every other entry passed over.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/matching.h"
#include "limited/ranking.h"

namespace {

using engine::MatchPixelReference;
using engine::MatchSettings;
using engine::PaletteMatcher;

// Fills rows 1..n with channels drawn from 0..255 and leaves column 0 and every other row at zero.
// Each row takes three draws, so the palette depends on how far the generator has already run.
PaletteRows RandomPalette(std::mt19937& rng, Int n) {
    PaletteRows table{};
    std::uniform_int_distribution<Int> channel(0, 255);
    for (Int i = 1; i <= n; ++i) table[static_cast<std::size_t>(i)] = {0, channel(rng), channel(rng), channel(rng)};
    return table;
}

// Gathers the five options under test: distance exponent, penalty switch and tolerance, and the
// Dominant Color switch and threshold.
MatchSettings Settings(Int p, bool penalty, Int t, bool dominant, Int threshold) {
    MatchSettings s;
    s.DistanceExponent = p;
    s.PenaltyOn = penalty;
    s.PenaltyTolerance = t;
    s.DominantOn = dominant;
    s.DominantThreshold = threshold;
    return s;
}

// The search with the chosen flags equals the literal search that passes over every entry
// that is not chosen, and never lands on such an entry, across the matching variants.
TEST(RestrictedMatching, FastSearchOverChosenEntriesEqualsTheLiteralOne) {
    // A fixed seed keeps palettes, places and pixels the same on every run, so a failing case
    // printed below can be replayed.
    std::mt19937 rng(1234);
    const std::vector<MatchSettings> variants{
        Settings(2, false, 0, false, 0), Settings(2, true, 2, false, 0),  Settings(2, true, 40, false, 0),
        Settings(2, false, 0, true, 0),  Settings(3, false, 0, false, 0), Settings(1, false, 0, true, 10),
        Settings(0, false, 0, false, 0), Settings(0, false, 0, true, 0),  Settings(4, true, 13, true, 5),
        Settings(12, true, 110, true, 30),
    };
    // Pixels reach 20 past each end of the channel range, so the two searches are also compared on
    // values no entry can hold.
    std::uniform_int_distribution<Int> pixel(-20, 280);
    for (const Int n : {27, 128, 512}) {
        for (const Int k : {2, 4, 16, 64, 256}) {
            // Skipped pairs are N 27 with K 64 or 256, and N 128 with K 256.
            if (k > n) continue;
            const PaletteRows table = RandomPalette(rng, n);
            std::vector<Int> places(static_cast<std::size_t>(k));
            std::uniform_int_distribution<Int> entry(1, n);
            // Places are drawn with repetition, so the chosen set can be smaller than K.
            for (Int& place : places) place = entry(rng);
            const std::vector<std::uint8_t> allowed = ChosenEntryFlags(places, n);
            for (const MatchSettings& s : variants) {
                PaletteMatcher matcher;
                matcher.Prepare(table, n, s, allowed.data(), 0, 255, 400);
                for (int i = 0; i < 200; ++i) {
                    const Int r = pixel(rng), g = pixel(rng), b = pixel(rng);
                    const Int expected = MatchPixelReference(r, g, b, table, n, s, allowed.data()).BestIndex;
                    ASSERT_EQ(matcher.Match(r, g, b), expected)
                        << "N " << n << " K " << k << " p " << s.DistanceExponent << " pixel " << r << "," << g << "," << b;
                    // A result of 0 means no chosen entry was accepted; any other result must
                    // carry a set flag.
                    if (expected != 0) {
                        ASSERT_EQ(allowed[static_cast<std::size_t>(expected)], 1);
                    }
                }
            }
        }
    }
}

// All 64 entries are listed in reverse order, setting every flag, so the restricted reference must
// equal the call without flags for every pixel.
TEST(RestrictedMatching, EveryEntryChosenGivesTheFullSearch) {
    std::mt19937 rng(77);
    const PaletteRows table = RandomPalette(rng, 64);
    std::vector<Int> places;
    for (Int e = 64; e >= 1; --e) places.push_back(e);
    const std::vector<std::uint8_t> allowed = ChosenEntryFlags(places, 64);
    std::uniform_int_distribution<Int> pixel(0, 255);
    const MatchSettings s = Settings(2, false, 0, false, 0);
    for (int i = 0; i < 2000; ++i) {
        const Int r = pixel(rng), g = pixel(rng), b = pixel(rng);
        ASSERT_EQ(MatchPixelReference(r, g, b, table, 64, s, allowed.data()).BestIndex,
                  MatchPixelReference(r, g, b, table, 64, s).BestIndex);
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
    // The entry for the pixel with only `places` chosen, by the fast and the literal search.
    Int Match(const std::vector<Int>& places, Int r, Int g, Int b, MatchSettings s = Settings(2, false, 0, false, 0)) {
        const std::vector<std::uint8_t> allowed = ChosenEntryFlags(places, 5);
        PaletteMatcher matcher;
        matcher.Prepare(table_, 5, s, allowed.data(), 0, 255, 16);
        const Int fast = matcher.Match(r, g, b);
        // Every case also holds the fast matcher to the literal reference, so each expectation
        // below tests both searches.
        EXPECT_EQ(fast, MatchPixelReference(r, g, b, table_, 5, s, allowed.data()).BestIndex);
        return fast;
    }
    PaletteRows table_{};
};

// With 5 left out, (120, 120, 120) is 207.8 from black and 233.8 from white, so black wins. At 140
// the distances are 242.5 and 199.2, so white wins. (110, 5, 5) is 12.2 from dark red.
TEST_F(RestrictedCases, NearestEntryNotChosenGivesNearestChosen) {
    EXPECT_EQ(Match({1, 3}, 120, 120, 120), 1);  // grey 5 is nearest but not chosen
    EXPECT_EQ(Match({1, 3}, 140, 140, 140), 3);
    EXPECT_EQ(Match({5, 2}, 110, 5, 5), 2);
}

// Under exponent 0 the expected result is the highest chosen entry whatever the colour: 3 from {1,
// 3, 2} for a greenish pixel, and 2 for white when 2 is the only entry, listed twice.
TEST_F(RestrictedCases, ExponentZeroTakesTheHighestChosenEntry) {
    const MatchSettings s = Settings(0, false, 0, false, 0);
    EXPECT_EQ(Match({1, 3, 2}, 10, 200, 30, s), 3);
    EXPECT_EQ(Match({2, 2}, 255, 255, 255, s), 2);
}

TEST_F(RestrictedCases, FilterRejectingEveryChosenEntryLeavesThePixelBlack) {
    const MatchSettings s = Settings(2, false, 0, true, 0);
    // Pixel (0, 0, 200): entry 4 (0, 255, 0) fails all three pairs, grey 5 passes.
    ASSERT_TRUE(engine::PassesDominantTest(128, 128, 128, 0, 0, 200, 0));
    ASSERT_FALSE(engine::PassesDominantTest(0, 255, 0, 0, 0, 200, 0));
    // The asserts pin the filter outcome, so the result turns on the filter alone: with only 4
    // chosen nothing is accepted and the pixel gets 0, while adding 5 gives 5.
    EXPECT_EQ(Match({4}, 0, 0, 200, s), 0);
    EXPECT_EQ(Match({4, 5}, 0, 0, 200, s), 5);
}

TEST_F(RestrictedCases, PenaltyToleranceLetsTheLaterChosenEntryWin) {
    // Black accepted first (17.3, record 17), then white (424.4) within the tolerance.
    EXPECT_EQ(Match({1, 3}, 10, 10, 10, Settings(2, true, 500, false, 0)), 3);
    // With tolerance 2, white would need a distance under 17 + 2 = 19, so black keeps the pixel;
    // with 500 the bound is 517 and 424.4 passes.
    EXPECT_EQ(Match({1, 3}, 10, 10, 10, Settings(2, true, 2, false, 0)), 1);
}

TEST_F(RestrictedCases, RepeatedAndEmptyPlacesOnlyShrinkTheChosenSet) {
    // {3, 3, 0, 0} chooses only 3, so even the near-black (5, 5, 5) goes to white; {0, 0} chooses
    // nothing and the pixel gets 0.
    EXPECT_EQ(Match({3, 3, 0, 0}, 5, 5, 5), 3);
    EXPECT_EQ(Match({0, 0}, 5, 5, 5), 0);
}

}  // namespace
