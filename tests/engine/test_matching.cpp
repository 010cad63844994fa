#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/matching.h"
#include "engine/memo_table.h"
#include "engine_test_support.h"

using namespace engine;
using namespace enginetest;

namespace {

constexpr Int kMin64 = std::numeric_limits<Int>::min();

MatchSettings Exponent(Int p) {
    MatchSettings s;
    s.DistanceExponent = p;
    return s;
}

// The entry that both searches give for one pixel; fails the test when they differ.
Int MatchBoth(Int R, Int G, Int B, const PaletteRows& palette, Int count, const MatchSettings& settings,
              const std::uint8_t* allowed = nullptr) {
    const Int reference = MatchPixelReference(R, G, B, palette, count, settings, allowed).BestIndex;
    PaletteMatcher matcher;
    matcher.Prepare(palette, count, settings, allowed, std::min({R, G, B}), std::max({R, G, B}), 1);
    const Int fast = matcher.Match(R, G, B);
    EXPECT_EQ(fast, reference) << "pixel " << R << "," << G << "," << B;
    return reference;
}

}  // namespace

TEST(Matching, ExactColourTakesTheFirstOfEqualEntries) {
    auto palette = MakePalette({{10, 10, 10}, {50, 60, 70}, {50, 60, 70}, {200, 0, 0}});
    EXPECT_EQ(MatchBoth(50, 60, 70, *palette, 4, Exponent(2)), 2);
    EXPECT_EQ(MatchPixelReference(50, 60, 70, *palette, 4, Exponent(2)).BestDistance, 0);
}

TEST(Matching, RoundedRecordDecidesBetweenNearlyEqualDistances) {
    // Pixel (0, 0, 0). sqrt(13) = 3.61 is stored as 4, then sqrt(14) = 3.74 < 4 is accepted.
    auto a = MakePalette({{3, 2, 0}, {3, 2, 1}});
    EXPECT_EQ(MatchBoth(0, 0, 0, *a, 2, Exponent(2)), 2);
    // sqrt(11) = 3.32 is stored as 3; the same distance again is refused.
    auto b = MakePalette({{3, 1, 1}, {1, 3, 1}});
    EXPECT_EQ(MatchBoth(0, 0, 0, *b, 2, Exponent(2)), 1);
    // Two equal entries: the first wins when the fraction of the distance is below one half,
    // the second when it is above.
    auto twins = MakePalette({{0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(MatchBoth(1, 1, 0, *twins, 2, Exponent(2)), 1);  // sqrt(2) = 1.41
    EXPECT_EQ(MatchBoth(2, 1, 1, *twins, 2, Exponent(2)), 1);  // sqrt(6) = 2.45
    EXPECT_EQ(MatchBoth(2, 2, 0, *twins, 2, Exponent(2)), 2);  // sqrt(8) = 2.83
    EXPECT_EQ(MatchBoth(3, 0, 0, *twins, 2, Exponent(2)), 1);  // a whole distance
}

TEST(Matching, ExponentZeroTakesTheLastEntry) {
    auto palette = MakePalette({{0, 0, 0}, {255, 255, 255}, {7, 8, 9}});
    EXPECT_EQ(MatchBoth(0, 0, 0, *palette, 3, Exponent(0)), 3);
    EXPECT_EQ(MatchBoth(kMin64, 5, 5, *palette, 3, Exponent(0)), 3);
}

TEST(Matching, OddExponentNeverAcceptsANegativeSum) {
    auto palette = MakePalette({{0, 0, 0}, {10, 10, 10}});
    // Every difference negative: every sum negative, no real root, the pixel stays black.
    EXPECT_EQ(MatchBoth(200, 200, 200, *palette, 2, Exponent(3)), 0);
    EXPECT_EQ(MatchBoth(200, 200, 200, *palette, 2, Exponent(1)), 0);
    // A pixel below every entry gives positive sums and is matched.
    EXPECT_EQ(MatchBoth(0, 0, 0, *palette, 2, Exponent(3)), 1);
}

TEST(Matching, UnrepresentableChannelMakesThePixelBlack) {
    auto palette = MakeLatticePalette();
    for (Int p : {1, 2, 3, 4, 7}) EXPECT_EQ(MatchBoth(kMin64, 100, 100, *palette, 512, Exponent(p)), 0) << p;
    EXPECT_EQ(MatchBoth(kMin64, kMin64, kMin64, *palette, 512, Exponent(2)), 0);
}

TEST(Matching, PenaltySaturationLetsTheLastEntryWithinTheToleranceWin) {
    auto palette = MakePalette({{0, 0, 0}, {3, 0, 0}, {5, 0, 0}, {100, 0, 0}});
    MatchSettings s = Exponent(2);
    s.PenaltyOn = true;
    s.PenaltyTolerance = 4;
    // 0 (stored 0), then 3 < 0 + 4, then 5 < 3 + 4, then 100 refused.
    EXPECT_EQ(MatchBoth(0, 0, 0, *palette, 4, s), 3);
    s.PenaltyTolerance = 2;
    EXPECT_EQ(MatchBoth(0, 0, 0, *palette, 4, s), 1);
}

TEST(Matching, DominantColorFilter) {
    // T = 0: entry (255, 0, 0) against pixel (0, 0, 255): red - green = 255 > 0 and
    // blue - green = 255 > 0, so the second condition holds.
    EXPECT_TRUE(PassesDominantTest(255, 0, 0, 0, 0, 255, 0));
    // An entry whose three differences all disagree with the pixel's is refused.
    // Entry (0, 100, 200): r-g = -100 <= 0, g-b = -100 <= 0, r-b = -200 <= 0.
    // Pixel (0, 100, 200): b-g = 100 > 0, g-r = 100 > 0, b-r = 200 > 0.
    EXPECT_FALSE(PassesDominantTest(0, 100, 200, 0, 100, 200, 0));
    auto palette = MakePalette({{0, 100, 200}, {250, 0, 0}});  // the second: r-g > 0 like b-g
    MatchSettings s = Exponent(2);
    s.DominantOn = true;
    EXPECT_EQ(MatchBoth(0, 100, 200, *palette, 2, s), 2);
    auto only = MakePalette({{0, 100, 200}});
    EXPECT_EQ(MatchBoth(0, 100, 200, *only, 1, s), 0);  // no entry passes: black
}

TEST(Matching, SwapChannelsFollowsTheMenuLabels) {
    Int r = 0, g = 0, b = 0;
    const Int expected[7][3] = {{0, 0, 0}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {2, 3, 1}, {2, 1, 3}, {3, 1, 2}};
    for (int mode = 1; mode <= 6; ++mode) {
        SwapChannels(mode, 1, 2, 3, r, g, b);
        EXPECT_EQ(r, expected[mode][0]) << mode;
        EXPECT_EQ(g, expected[mode][1]) << mode;
        EXPECT_EQ(b, expected[mode][2]) << mode;
    }
    // "RGB > BGR" on pure red against pure red and pure blue: matched as blue.
    auto palette = MakePalette({{255, 0, 0}, {0, 0, 255}});
    auto planes = MakePlanes();
    SetPixel(*planes, 0, 0, 255, 0, 0);
    EntryIndices indices;
    PaletteMatcher matcher;
    MatchPlanes(*planes, 1, 1, 3, *palette, 2, Exponent(2), nullptr, matcher, indices);
    EXPECT_EQ(indices[0], 2);
}

TEST(Matching, RestrictedEntriesAreNeverAccepted) {
    auto palette = MakePalette({{0, 0, 0}, {100, 100, 100}, {200, 200, 200}});
    std::uint8_t allowed[4] = {0, 0, 1, 1};
    EXPECT_EQ(MatchBoth(10, 10, 10, *palette, 3, Exponent(2), allowed), 2);
    std::uint8_t none[4] = {0, 0, 0, 0};
    EXPECT_EQ(MatchBoth(10, 10, 10, *palette, 3, Exponent(2), none), 0);
}

TEST(Matching, SquareThresholdMatchesTheRoot) {
    for (double bound : {1.0, 2.0, 3.0, 4.0, 1000.0, 4095.0, 1.0e9, 1.0e9 + 110.0, 33554432.0, 123456789.0}) {
        const double s = SquareThreshold(bound);
        EXPECT_GE(std::sqrt(s), bound);
        EXPECT_LT(std::sqrt(std::nextafter(s, 0.0)), bound);
    }
    EXPECT_EQ(SquareThreshold(0.0), 0.0);
}

TEST(Matching, EachSearchMethodIsChosenForItsRange) {
    auto palette = MakeLatticePalette();
    PaletteMatcher m;
    m.Prepare(*palette, 512, Exponent(2), nullptr, -15, 281, 16);
    EXPECT_EQ(m.ChosenMethod(), PaletteMatcher::Method::SquaredFloat);
    m.Prepare(*palette, 512, Exponent(2), nullptr, 0, 2600, 16);
    EXPECT_EQ(m.ChosenMethod(), PaletteMatcher::Method::SquaredInteger);
    m.Prepare(*palette, 512, Exponent(3), nullptr, 0, 2600, 16);
    EXPECT_EQ(m.ChosenMethod(), PaletteMatcher::Method::PowerTable);
    m.Prepare(*palette, 512, Exponent(3), nullptr, -500000, 500000, 16);
    EXPECT_EQ(m.ChosenMethod(), PaletteMatcher::Method::Literal);
}

TEST(MemoTable, KeepsEveryValueWhileGrowingAndStopsAtItsRoom) {
    MemoTable<std::int32_t> memo;
    const auto key = [](std::int32_t k) { return static_cast<std::uint64_t>(k) * 0x100000001B3ull; };
    memo.Reset(3000);  // room for 8192 slots, half of them keys
    for (std::int32_t k = 1; k <= 5000; ++k) memo.Insert(key(k), k);
    EXPECT_EQ(memo.Count(), 4096u);
    EXPECT_EQ(memo.Capacity(), 8192u);
    for (std::int32_t k = 1; k <= 5000; ++k) {
        const std::int32_t* found = memo.Find(key(k));
        if (k <= 4096) {
            ASSERT_NE(found, nullptr) << k;
            EXPECT_EQ(*found, k);
        } else {
            EXPECT_EQ(found, nullptr) << k;
        }
    }
    memo.Reset(10);
    EXPECT_EQ(memo.Count(), 0u);
    EXPECT_EQ(memo.Capacity(), 64u);
    EXPECT_EQ(memo.Find(key(1)), nullptr);
}

// One long pass: values asked again and again (the memory grows past its first size and is
// kept), then values seen once each (the memory is given up), then the first values again.
// Every answer is the literal search's, with both fast searches, with and without the penalty.
TEST(Matching, MemoryGrowsAndGivesWayWithoutChangingAnEntry) {
    auto palette = MakeLatticePalette();
    struct Case {
        Int Low, High;
        PaletteMatcher::Method Method;
        bool Penalty;
    };
    const Case cases[] = {{-15, 281, PaletteMatcher::Method::SquaredFloat, false},
                          {-15, 281, PaletteMatcher::Method::SquaredFloat, true},
                          {0, 2600, PaletteMatcher::Method::SquaredInteger, false},
                          {0, 2600, PaletteMatcher::Method::SquaredInteger, true}};
    struct Pixel {
        Int R, G, B;
    };
    std::vector<Pixel> repeated;
    for (Int k = 0; k < 2500; ++k) repeated.push_back({k % 200, k / 200 * 9, k * 7 % 256});
    std::vector<Pixel> once;
    for (Int k = 0; k < 8500; ++k) once.push_back({k % 256, k / 256 + 120, 255 - k % 97});
    for (const Case& c : cases) {
        MatchSettings s = Exponent(2);
        s.PenaltyOn = c.Penalty;
        s.PenaltyTolerance = 30;
        PaletteMatcher matcher;
        matcher.Prepare(*palette, 512, s, nullptr, c.Low, c.High, 512 * 384);
        ASSERT_EQ(matcher.ChosenMethod(), c.Method);
        std::vector<Int> expected;
        for (const Pixel& px : repeated) expected.push_back(MatchPixelReference(px.R, px.G, px.B, *palette, 512, s).BestIndex);
        const auto askRepeated = [&] {
            for (std::size_t i = 0; i < repeated.size(); ++i) {
                const Pixel& px = repeated[i];
                ASSERT_EQ(matcher.Match(px.R, px.G, px.B), expected[i])
                    << "pixel " << px.R << "," << px.G << "," << px.B << " penalty " << c.Penalty;
            }
        };
        for (int round = 0; round < 4; ++round) askRepeated();
        EXPECT_TRUE(matcher.Remembers());
        for (const Pixel& px : once) {
            ASSERT_EQ(matcher.Match(px.R, px.G, px.B), MatchPixelReference(px.R, px.G, px.B, *palette, 512, s).BestIndex)
                << "pixel " << px.R << "," << px.G << "," << px.B << " penalty " << c.Penalty;
        }
        EXPECT_FALSE(matcher.Remembers());
        askRepeated();
    }
}
