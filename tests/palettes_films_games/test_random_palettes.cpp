// The three random palette generators, with a scripted random source and with the real one.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "palette_helpers.h"
#include "pictures/numbers.h"
#include "support/scripted_random.h"

namespace {

// Replaces the random source: records every draw's bounds and answers from a script
// (or with the lower bound once the script is used up).
class ScriptedRandom {
public:
    // The script is copied into a deque so that draws pop from the front in order. Every draw made
    // while this object lives goes through the installed lambda.
    explicit ScriptedRandom(std::vector<std::int64_t> script) : script_(script.begin(), script.end()) {
        // The lambda captures this, so the object must outlive every draw made through it; the
        // destructor uninstalls it.
        SetRandomSourceForTesting([this](std::int64_t low, std::int64_t high) {
            calls.emplace_back(low, high);
            // Once the script runs out, each draw returns its lower bound, so an empty script
            // gives 0 for every (0, 255) draw.
            if (script_.empty()) return low;
            std::int64_t value = script_.front();
            script_.pop_front();
            return value;
        });
    }
    // Hands the hook an empty function when the object leaves scope, so the scripted answers do
    // not carry into later code.
    ~ScriptedRandom() { SetRandomSourceForTesting({}); }
    // The (low, high) bounds of every draw, in the order they were made.
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;

private:
    std::deque<std::int64_t> script_;
};

// Lies outside 0..255, so it can never be mistaken for a drawn channel.
constexpr std::int64_t kMark = 4444;

// The state as the dispatch leaves it for a random item: N in PaletteCount, rows 1..512
// cleared, and a mark above them to show what the generator leaves alone.
void PrepareRandomItem(std::int64_t n) {
    ZeroProgramState();
    // The mark goes in before the clearing, so rows 1..512 come out zero while row 0, rows
    // 513..1024 and column 0 keep the mark.
    for (auto& row : State.PaletteTable) row = {kMark, kMark, kMark, kMark};
    ClearPaletteRows();
    State.PaletteCount = n;
    // Title and native size start at values the generators are expected to replace; the title test
    // checks 1024 by 768 afterwards.
    State.PaletteTitle = "previous";
    State.NativeWidth = 640;
    State.NativeHeight = 400;
}

// Rows n+1..512 must still be zero, and rows 0 and 513..1024 and column 0 of every row must keep
// the mark. Together these show the generator wrote only channels 1..3 of rows 1..n.
void ExpectUntouchedAbove(std::int64_t n) {
    for (std::int64_t i = n + 1; i <= 512; ++i) ASSERT_EQ(EntryAt(i), (Colour{0, 0, 0})) << "row " << i;
    for (std::int64_t i = 513; i <= 1024; ++i) ASSERT_EQ(EntryAt(i), (Colour{kMark, kMark, kMark})) << "row " << i;
    EXPECT_EQ(EntryAt(0), (Colour{kMark, kMark, kMark}));
    for (std::int64_t i = 0; i <= 1024; ++i) ASSERT_EQ(State.PaletteTable[i][0], kMark);
}

const std::int64_t kSizes[] = {5, 8, 10, 16, 27, 32, 51, 64, 128, 192, 256, 512};

// The title of each generator at every size of its menu.
TEST(RandomPalettes, TitlesCarryNWithTheirExactBlanks) {
    // An empty script answers every draw with its lower bound, which keeps all 36 builds
    // deterministic while only titles and sizes are checked.
    ScriptedRandom random({});
    for (std::int64_t n : kSizes) {
        const std::string digits = std::to_string(n);
        PrepareRandomItem(n);
        BuildRandomPalette();
        // The colour and grey titles have two blanks before the parenthesis and the monochrome one
        // has one; e.g. n = 5 gives "Random  (5 colors)".
        EXPECT_EQ(State.PaletteTitle, "Random  (" + digits + " colors)");
        PrepareRandomItem(n);
        BuildRandomMonoPalette();
        EXPECT_EQ(State.PaletteTitle, "Random (" + digits + " monochromatic)");
        PrepareRandomItem(n);
        BuildRandomGreyPalette();
        EXPECT_EQ(State.PaletteTitle, "Random  (" + digits + " B/W)");
        EXPECT_EQ(State.PaletteCount, n);
        EXPECT_EQ(State.NativeWidth, 1024);
        EXPECT_EQ(State.NativeHeight, 768);
    }
}

TEST(RandomPalettes, ColoursDrawRedGreenBlueInEntryOrder) {
    std::vector<std::int64_t> script;
    // The fifteen draws 0, 17, ..., 238 cover five entries of three channels. Entry i takes draws
    // 3i-3, 3i-2 and 3i-1 as red, green and blue, so entry 2 is (51, 68, 85).
    for (std::int64_t v = 0; v < 15; ++v) script.push_back(v * 17);
    ScriptedRandom random(script);
    PrepareRandomItem(5);
    BuildRandomPalette();
    EXPECT_EQ(State.PaletteTitle, "Random  (5 colors)");
    EXPECT_EQ(State.PaletteCount, 5);
    // Exactly one draw per channel of each entry, and none for rows above the count.
    ASSERT_EQ(random.calls.size(), 15u);
    for (const auto& call : random.calls) EXPECT_EQ(call, (std::pair<std::int64_t, std::int64_t>{0, 255}));
    for (std::int64_t i = 1; i <= 5; ++i)
        EXPECT_EQ(EntryAt(i), (Colour{(3 * i - 3) * 17, (3 * i - 2) * 17, (3 * i - 1) * 17})) << "entry " << i;
    ExpectUntouchedAbove(5);
}

TEST(RandomPalettes, GreysDrawOncePerEntry) {
    std::vector<std::int64_t> script;
    // 7 shares no factor with 256, so i * 7 % 256 runs through all 256 grey levels once for i =
    // 1..256 and again for 257..512.
    for (std::int64_t i = 1; i <= 512; ++i) script.push_back((i * 7) % 256);
    ScriptedRandom random(script);
    PrepareRandomItem(512);
    BuildRandomGreyPalette();
    EXPECT_EQ(State.PaletteTitle, "Random  (512 B/W)");
    EXPECT_EQ(State.PaletteCount, 512);
    // A grey entry costs one draw, which is copied into all three channels.
    ASSERT_EQ(random.calls.size(), 512u);
    for (const auto& call : random.calls) EXPECT_EQ(call, (std::pair<std::int64_t, std::int64_t>{0, 255}));
    for (std::int64_t i = 1; i <= 512; ++i) {
        const std::int64_t grey = (i * 7) % 256;
        ASSERT_EQ(EntryAt(i), (Colour{grey, grey, grey})) << "entry " << i;
    }
    ExpectUntouchedAbove(512);
}

TEST(RandomPalettes, MonoDrawsBaseThenOneOffsetPerChannel) {
    // Base (100, 0, 255); entry 1 draws 40, 50, 51; entry 2 draws 0, 0, 100; entry 3 50, 51, 50.
    ScriptedRandom random({100, 0, 255, 40, 50, 51, 0, 0, 100, 50, 51, 50});
    PrepareRandomItem(3);
    BuildRandomMonoPalette();
    EXPECT_EQ(State.PaletteTitle, "Random (3 monochromatic)");
    EXPECT_EQ(State.PaletteCount, 3);
    // Three base draws with bounds (0, 255) come first, then three offset draws per entry with
    // bounds (0, 100).
    ASSERT_EQ(random.calls.size(), 3u + 3u * 3u);
    for (std::size_t k = 0; k < random.calls.size(); ++k)
        EXPECT_EQ(random.calls[k], (std::pair<std::int64_t, std::int64_t>{0, k < 3 ? 255 : 100})) << "draw " << k;
    EXPECT_EQ(EntryAt(1), (Colour{85, 0, 255}));    // 100 - 15; 0 - 1 limited; 255 + 1 limited
    EXPECT_EQ(EntryAt(2), (Colour{30, 0, 255}));    // 100 - 70; 0 - 70 limited; 255 + 70 limited
    EXPECT_EQ(EntryAt(3), (Colour{99, 1, 254}));    // -1, +1, -1
    ExpectUntouchedAbove(3);
}

// Each case feeds the same base and draw to all three channels, so the expected entry is a grey.
// For example, base 10 with draw 40 gives 10 - 14.000001, which truncates to -4 and is raised to
// 0.
TEST(RandomPalettes, MonoLimitsNamedCases) {
    struct Case {
        // Base is the base draw, Draw the offset draw, and Channel the expected value of every
        // channel of entry 1.
        std::int64_t Base, Draw, Channel;
    };
    const Case cases[] = {{100, 40, 85}, {200, 100, 255}, {10, 40, 0}, {0, 50, 0}, {0, 0, 0},
                          {255, 51, 255}, {255, 100, 255}, {128, 50, 127}, {128, 51, 129}};
    for (const auto& c : cases) {
        ScriptedRandom random({c.Base, c.Base, c.Base, c.Draw, c.Draw, c.Draw});
        PrepareRandomItem(1);
        BuildRandomMonoPalette();
        EXPECT_EQ(EntryAt(1), (Colour{c.Channel, c.Channel, c.Channel})) << "base " << c.Base << " draw " << c.Draw;
    }
}

// The offset of every draw, read back through a base colour of 128 (no limiting).
std::vector<std::int64_t> MonoOffsets() {
    // A base of 128 keeps every result within 58..198, so nothing is limited and entry minus 128
    // reads back the truncated offset directly.
    std::vector<std::int64_t> script = {128, 128, 128};
    for (std::int64_t r = 0; r <= 100; ++r) script.insert(script.end(), {r, r, r});
    ScriptedRandom random(script);
    PrepareRandomItem(101);
    BuildRandomMonoPalette();
    std::vector<std::int64_t> offsets;
    for (std::int64_t i = 1; i <= 101; ++i) {
        Colour e = EntryAt(i);
        EXPECT_EQ(e[0], e[1]);
        EXPECT_EQ(e[1], e[2]);
        offsets.push_back(e[0] - 128);
    }
    return offsets;
}

TEST(RandomPalettes, MonoOffsetsFollowTheSinglePrecisionRule) {
    const std::vector<std::int64_t> offsets = MonoOffsets();
    // These draws come out one below the exact floor. For example, r = 40: 1.4f lies slightly
    // below 1.4, so 40 * 1.4f - 70 is just under -14, and truncating 128 plus it gives 113, an
    // offset of -15.
    const std::set<std::int64_t> oneLess = {40, 45, 50, 55, 60, 65, 70, 85, 90, 95};
    for (std::int64_t r = 0; r <= 100; ++r) {
        // floor(1.4 r - 70) in exact arithmetic, 1.4 r computed as 14 r / 10.
        const std::int64_t exact = (14 * r - 700) >= 0 ? (14 * r - 700) / 10 : -((700 - 14 * r + 9) / 10);
        EXPECT_EQ(offsets[r], exact - (oneLess.count(r) ? 1 : 0)) << "draw " << r;
    }
    EXPECT_EQ(offsets[0], -70);
    EXPECT_EQ(offsets[3], -66);
    EXPECT_EQ(offsets[49], -2);
    // r = 50 is one of the one-less draws: the exact value 0 becomes -1, and r = 51 gives
    // floor(71.4 - 70) = 1, so no draw yields an offset of 0.
    EXPECT_EQ(offsets[50], -1);
    EXPECT_EQ(offsets[51], 1);
    EXPECT_EQ(offsets[100], 70);
    const std::set<std::int64_t> distinct(offsets.begin(), offsets.end());
    EXPECT_EQ(distinct.size(), 101u);
    EXPECT_EQ(distinct.count(0), 0u);
    int missing = 0;
    for (std::int64_t v = -70; v <= 70; ++v) missing += distinct.count(v) ? 0 : 1;
    // The 101 distinct offsets fall within -70..70, a range of 141 values, so 141 - 101 = 40
    // values never occur.
    EXPECT_EQ(missing, 40);
}

// Every base and draw against the literal procedure: single-precision offset, double sum,
// truncation, then the limits.
TEST(RandomPalettes, MonoMatchesTheLiteralProcedureForEveryBaseAndDraw) {
    // Checks channel 1 of all 101 entries for each of the 256 bases, 25856 values in all.
    for (std::int64_t base = 0; base <= 255; ++base) {
        std::vector<std::int64_t> script = {base, base, base};
        for (std::int64_t r = 0; r <= 100; ++r) script.insert(script.end(), {r, r, r});
        ScriptedRandom random(script);
        PrepareRandomItem(101);
        BuildRandomMonoPalette();
        for (std::int64_t r = 0; r <= 100; ++r) {
            // The product is taken in double and rounded to float before the base is added in
            // double. This is the order that yields the r = 40 offset of -15 checked above.
            const float offset = static_cast<float>(static_cast<double>(r) * static_cast<double>(1.4f) - 70.0);
            std::int64_t value = TruncateToInteger(static_cast<double>(base) + static_cast<double>(offset));
            // The limits apply after truncation; e.g. base 250 with draw 100 gives 250 + 70 = 320,
            // which is lowered to 255.
            if (value > 255) value = 255;
            if (value < 0) value = 0;
            ASSERT_EQ(State.PaletteTable[r + 1][1], value) << "base " << base << " draw " << r;
        }
    }
}

// The draws pass their maximum first; the helper takes the bounds in either order.
TEST(RandomNumbers, BoundsInEitherOrder) {
    {
        // Both calls reach the source as (0, 255), so RandomBetween passes the smaller bound first
        // whichever order it was given.
        ScriptedRandom random({7, 7});
        EXPECT_EQ(RandomBetween(255, 0), 7);
        EXPECT_EQ(RandomBetween(0, 255), 7);
        EXPECT_EQ(random.calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 255}, {0, 255}}));
    }
    std::set<std::int64_t> seen;
    // This block uses the real generator. Across 4000 draws over four values each one is expected
    // to appear, and swapped bounds must stay inside 2..5.
    for (int k = 0; k < 2000; ++k) {
        const std::int64_t high_first = RandomBetween(5, 2);
        const std::int64_t low_first = RandomBetween(2, 5);
        ASSERT_GE(high_first, 2);
        ASSERT_LE(high_first, 5);
        ASSERT_GE(low_first, 2);
        ASSERT_LE(low_first, 5);
        seen.insert(high_first);
        seen.insert(low_first);
    }
    EXPECT_EQ(seen, (std::set<std::int64_t>{2, 3, 4, 5}));
    // Equal bounds leave one possible value, so every call returns it.
    for (int k = 0; k < 100; ++k) EXPECT_EQ(RandomBetween(9, 9), 9);
}

// With the real generator: every value within its bounds, both bounds reached.
TEST(RandomPalettes, RealSourceStaysInBoundsAndReachesThem) {
    // low starts at the top and high at the bottom, so the first value read moves both.
    std::int64_t low = 255, high = 0;
    std::vector<Colour> firstPalette;
    for (int run = 0; run < 20; ++run) {
        PrepareRandomItem(512);
        BuildRandomPalette();
        EXPECT_EQ(State.PaletteCount, 512);
        for (std::int64_t i = 1; i <= 512; ++i)
            for (int c = 1; c <= 3; ++c) {
                ASSERT_GE(State.PaletteTable[i][c], 0);
                ASSERT_LE(State.PaletteTable[i][c], 255);
                low = std::min(low, State.PaletteTable[i][c]);
                high = std::max(high, State.PaletteTable[i][c]);
            }
        std::vector<Colour> palette;
        for (std::int64_t i = 1; i <= 512; ++i) palette.push_back(EntryAt(i));
        if (run == 0) {
            firstPalette = palette;
        } else if (run == 1) {
            EXPECT_NE(palette, firstPalette) << "two conversions draw two palettes";
        }
        ExpectUntouchedAbove(512);
    }
    // Across 20 * 512 * 3 = 30720 draws, both ends of 0..255 must occur.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);

    low = 255;
    high = 0;
    // The grey runs get their own extremes: 40 * 512 = 20480 draws, one per entry.
    for (int run = 0; run < 40; ++run) {
        PrepareRandomItem(512);
        BuildRandomGreyPalette();
        for (std::int64_t i = 1; i <= 512; ++i) {
            Colour e = EntryAt(i);
            ASSERT_EQ(e[0], e[1]);
            ASSERT_EQ(e[1], e[2]);
            ASSERT_GE(e[0], 0);
            ASSERT_LE(e[0], 255);
            low = std::min(low, e[0]);
            high = std::max(high, e[0]);
        }
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
}

// With the real generator the shades of one call stay within 140 of each other on every
// channel (the offsets run from -70 to +70), and the base colour is new on every call.
TEST(RandomPalettes, RealSourceMonoShadesStayAroundOneBase) {
    std::set<Colour> averages;
    for (int run = 0; run < 30; ++run) {
        PrepareRandomItem(512);
        BuildRandomMonoPalette();
        EXPECT_EQ(State.PaletteCount, 512);
        Colour low{255, 255, 255}, high{0, 0, 0}, sum{0, 0, 0};
        for (std::int64_t i = 1; i <= 512; ++i)
            for (int c = 0; c < 3; ++c) {
                const std::int64_t v = State.PaletteTable[i][c + 1];
                ASSERT_GE(v, 0);
                ASSERT_LE(v, 255);
                low[c] = std::min(low[c], v);
                high[c] = std::max(high[c], v);
                sum[c] += v;
            }
        for (int c = 0; c < 3; ++c) EXPECT_LE(high[c] - low[c], 140);
        // The integer mean of each channel per run goes into a set; more than one member across 30
        // runs shows that at least two runs drew different bases.
        averages.insert({sum[0] / 512, sum[1] / 512, sum[2] / 512});
        ExpectUntouchedAbove(512);
    }
    EXPECT_GT(averages.size(), 1u);
}

// A count beyond the table's rows never writes past them.
TEST(RandomPalettes, CountBeyondTheTableWritesOnlyItsRows) {
    // An empty script answers with lower bounds, so only the number of draws matters. 3 * 1024
    // draws shows the generator stops after 1024 rows instead of 5000.
    ScriptedRandom random({});
    ZeroProgramState();
    // The custom palette and its count are filled with markers that must survive, showing the
    // oversized count leaves that table as it was.
    for (auto& row : State.CustomPalette) row = {9, 9, 9, 9};
    State.CustomPaletteCount = 3;
    State.PaletteCount = 5000;
    BuildRandomPalette();
    EXPECT_EQ(State.PaletteCount, 5000);
    // The title still carries the requested count, not the number of rows actually written.
    EXPECT_EQ(State.PaletteTitle, "Random  (5000 colors)");
    EXPECT_EQ(random.calls.size(), 3u * 1024u);
    EXPECT_EQ(State.CustomPaletteCount, 3);
    for (const auto& row : State.CustomPalette) ASSERT_EQ(row, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
}

}  // namespace
