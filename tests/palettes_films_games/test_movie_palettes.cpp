// The shade expansion of the film and series palettes and the facts of their tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "palette_helpers.h"
#include "palettes/modes/lattice.h"
#include "palettes/movies/movies.h"

namespace {

// The shade offsets of blocks 1..17 of the film palettes (red, green, blue), written out here
// apart from the program's table so that a changed entry there shows.
const Colour kOffsets[17] = {{6, 6, 6},  {-6, -6, -6}, {6, -6, 6}, {6, -6, -6}, {-6, 6, 6}, {-6, 6, -6},
                             {-6, -6, 6}, {6, 6, -6},  {6, 6, 0},  {-6, 6, 0},  {0, 6, 6},  {0, -6, 0},
                             {0, 6, 0},   {0, 0, 6},   {0, 0, -6}, {-6, 0, 0},  {6, 0, 0}};

// Limits a channel to 0..255 in the same way the expansion is expected to; e.g. 250 + 6 = 256
// becomes 255, and 3 - 6 = -3 becomes 0.
std::int64_t Clamp(std::int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Each test starts from zeroed program state. SetBase writes a base colour into channels 1..3 of
// row m and leaves column 0 alone.
class ExpandMoviePaletteTest : public ::testing::Test {
protected:
    void SetUp() override { ZeroProgramState(); }
    void SetBase(std::int64_t m, Colour c) {
        for (int j = 0; j < 3; ++j) State.PaletteTable[m][j + 1] = c[j];
    }
};

TEST_F(ExpandMoviePaletteTest, WorkedExampleAndClampLimits) {
    SetBase(5, {250, 3, 128});
    ExpandMoviePalette();
    // Entry 26 is block 1 of base 5 (21 * 1 + 5) with offset (6, 6, 6): 256 clamps to 255, 3 + 6 =
    // 9, and 128 + 6 = 134.
    EXPECT_EQ(EntryAt(26), (Colour{255, 9, 134}));
    // Entry 47 is block 2 of base 5, which subtracts 6 from every channel: 250 - 6 = 244, 3 - 6 =
    // -3 clamps to 0, and 128 - 6 = 122.
    EXPECT_EQ(EntryAt(47), (Colour{244, 0, 122}));
    EXPECT_EQ(EntryAt(68), (Colour{255, 0, 134}));
    // 257 = 21 * 12 + 5, and block 12 lowers green alone, so 3 - 6 clamps to 0 while red and blue
    // keep their base values.
    EXPECT_EQ(EntryAt(257), (Colour{250, 0, 128}));
    // 362 = 21 * 17 + 5 is the last expanded row; block 17 raises red alone, and 256 clamps to
    // 255.
    EXPECT_EQ(EntryAt(362), (Colour{255, 3, 128}));
    // The base row itself is read but never rewritten.
    EXPECT_EQ(EntryAt(5), (Colour{250, 3, 128}));
}

// Bases 1..3 are pinned to black, white and a saturated red so that the clamps are hit. Every
// channel of the 17 * 21 = 357 shaded entries is then recomputed from kOffsets.
TEST_F(ExpandMoviePaletteTest, EveryBlockShiftsEveryBaseColourByItsOffset) {
    // m * 12 reaches 252 at m = 21, so blue stays within 3..243, and the modulo keeps red and
    // green within 0..255.
    for (std::int64_t m = 1; m <= 21; ++m) SetBase(m, {(m * 37) % 256, (m * 91 + 3) % 256, 255 - m * 12});
    SetBase(1, {0, 0, 0});
    SetBase(2, {255, 255, 255});
    SetBase(3, {255, 40, 40});
    ExpandMoviePalette();
    for (std::int64_t k = 1; k <= 17; ++k)
        for (std::int64_t m = 1; m <= 21; ++m)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(State.PaletteTable[21 * k + m][c + 1], Clamp(State.PaletteTable[m][c + 1] + kOffsets[k - 1][c]))
                    << "block " << k << " base " << m;
    // Clamping repeats colours, and the repeats stay separate entries.
    EXPECT_EQ(EntryAt(357 + 3), (Colour{255, 40, 40}));
    // 189 = 21 * 9, and block 9 adds (6, 6, 0) to base 3, where red clamps at 255. Block 13 at 273
    // adds green alone, so both land on (255, 46, 40) and stay two separate entries.
    EXPECT_EQ(EntryAt(189 + 3), (Colour{255, 46, 40}));
    EXPECT_EQ(EntryAt(273 + 3), (Colour{255, 46, 40}));
    // Blocks 2, 12, 15 and 16 have no positive offset, so black base 1 stays black in them.
    for (std::int64_t k : {2, 12, 15, 16}) EXPECT_EQ(EntryAt(21 * k + 1), (Colour{0, 0, 0})) << "block " << k;
    // Blocks 1, 9, 11, 13, 14 and 17 have no negative offset, so white base 2 stays white in them.
    for (std::int64_t k : {1, 9, 11, 13, 14, 17}) EXPECT_EQ(EntryAt(21 * k + 2), (Colour{255, 255, 255})) << "block " << k;
}

// Every row, column 0 included, starts at 9. The expansion must write only rows 22..378 (21 + 17 *
// 21 = 378) and leave base rows, count, title and column 0 as they were.
TEST_F(ExpandMoviePaletteTest, WritesOnlyEntries22To378) {
    for (auto& row : State.PaletteTable) row = {9, 9, 9, 9};
    for (std::int64_t m = 1; m <= 21; ++m) SetBase(m, {m, 100, 250});
    SetBase(21, {300, -20, 128});  // out of range base values are left as they are
    State.PaletteCount = 16;
    State.PaletteTitle = "kept";
    ExpandMoviePalette();
    EXPECT_EQ(State.PaletteCount, 16);
    EXPECT_EQ(State.PaletteTitle, "kept");
    EXPECT_EQ(EntryAt(21), (Colour{300, -20, 128}));
    // Entry 42 is block 1 of base 21: 300 + 6 clamps to 255, -20 + 6 clamps to 0, and 128 + 6 =
    // 134, so clamping applies to the shifted value even when the base is out of range.
    EXPECT_EQ(EntryAt(42), (Colour{255, 0, 134}));
    EXPECT_EQ(EntryAt(0), (Colour{9, 9, 9}));
    for (std::int64_t i = 0; i <= 1024; ++i) ASSERT_EQ(State.PaletteTable[i][0], 9);
    for (std::int64_t i = 379; i <= 1024; ++i) ASSERT_EQ(EntryAt(i), (Colour{9, 9, 9}));

    // A second run changes nothing.
    auto once = State.PaletteTable;
    // The second run reads the same base rows 1..21, which lie outside the written range 22..378,
    // so it writes identical values.
    ExpandMoviePalette();
    EXPECT_EQ(State.PaletteTable, once);
}

// Titles by item as the film menu's services list them.
TEST(MoviePalettes, TitlesByItem) {
    // Maps each item number to its exact expected title. The catalogue must list as many items as
    // this table does.
    const std::map<std::int64_t, std::string> titles = {
        {91, "Annie Hall 1977"},
        {206, "Schindler's List"},
        {207, "E.T. The Extra-Terrestrial"},
        {208, "Jurrasic Park"},
        {209, "Pulp Fiction"},
        {210, "Amelie from Montmartre"},
        {211, "One Flew Over (...)"},
        {212, "Once Upon a Time in (...)"},
        {213, "The Shawshank Redemption"},
        {214, "American Beauty"},
        {215, "Gladiator"},
        {216, "The Godfather"},
        {217, "Kill Bill"},
        {218, "The Wolf of Wall Street"},
        {219, "Inception"},
        {220, "Jaws"},
        {221, "Lost"},
        {222, "The Simpsons"},
        {223, "Baywatch"},
        {224, "Beverly Hills 90210"},
        {225, "Desperate Housewives"},
        {226, "Knight Rider"},
        {227, "Ghostbusters"},
        {228, "Raiders of the Lost Ark"},
        {234, "The Aviator"},
        {235, "Finding Nemo"},
        {236, "Gravity"},
        {237, "Swept Away"},
        {238, "Black Hawk Down"},
        {239, "Django Unchained"},
        {240, "The Dark Knight"},
        {241, "American Hustle"},
        {233, "V pe\xC5\x99in\xC4\x9B"},
    };
    EXPECT_EQ(MovieCatalogue().size(), titles.size());
    for (const auto& [item, title] : titles) {
        BuildItem(item);
        EXPECT_EQ(State.PaletteTitle, title) << "item " << item;
        EXPECT_EQ(State.NativeWidth, 1024);
        EXPECT_EQ(State.NativeHeight, 768);
        // Item 233 is the fixed 256-entry table; every other item here is expanded to 378 entries.
        EXPECT_EQ(State.PaletteCount, item == 233 ? 256 : 378);
    }
}

// Each expanded palette is its 21 base colours followed by the 17 shaded blocks.
TEST(MoviePalettes, ExpandedItemsAreTheirBaseColoursShaded) {
    // The two flags gather over all expanded items and show that the bases reach 0 and 255
    // somewhere, so the Clamp in the comparison is actually exercised.
    bool sawZero = false, saw255 = false;
    for (const auto& entry : MovieCatalogue()) {
        // Item 233 is not expanded, so the block check does not apply to it.
        if (entry.ItemId == 233) continue;
        BuildItem(entry.ItemId);
        for (std::int64_t k = 1; k <= 17; ++k)
            for (std::int64_t m = 1; m <= 21; ++m)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(State.PaletteTable[21 * k + m][c + 1],
                              Clamp(State.PaletteTable[m][c + 1] + kOffsets[k - 1][c]))
                        << "item " << entry.ItemId;
        for (std::int64_t m = 1; m <= 21; ++m)
            for (int c = 1; c <= 3; ++c) {
                sawZero = sawZero || State.PaletteTable[m][c] == 0;
                saw255 = saw255 || State.PaletteTable[m][c] == 255;
            }
        // Row 379, just past the 378 expanded rows, must read black after every build.
        EXPECT_EQ(EntryAt(379), (Colour{0, 0, 0}));
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(saw255);
}

TEST(MoviePalettes, BaseColoursNamedForTheirItems) {
    BuildItem(91);  // the last three base colours are one colour
    // k runs from 0 to 17, so the base block and all 17 shaded blocks are checked; equal bases
    // stay equal under the same offset and clamp.
    for (std::int64_t k = 0; k <= 17; ++k) {
        EXPECT_EQ(EntryAt(21 * k + 19), EntryAt(21 * k + 20));
        EXPECT_EQ(EntryAt(21 * k + 20), EntryAt(21 * k + 21));
    }
    EXPECT_EQ(EntryAt(19), HexColour(0x825969));
    EXPECT_EQ(EntryAt(1), HexColour(0xA67465));

    // Triples of item, entry and expected HexColour argument, each checked after building its
    // item; item 222 is checked at two entries.
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t>> named = {
        {210, 7, 0x4F5100}, {237, 21, 0x230004}, {224, 14, 0xB40100}, {222, 3, 0xFFFFFF}, {222, 24, 0xFFFFFF},
        {215, 1, 0xEFCAA0}, {226, 21, 0x303A44}, {221, 1, 0x7F8E53}, {241, 21, 0x0F0E0A}, {236, 21, 0x111F18},
    };
    for (const auto& [item, entry, colour] : named) {
        BuildItem(item);
        EXPECT_EQ(EntryAt(entry), HexColour(colour)) << "item " << item << " entry " << entry;
    }
}

TEST(FixedMoviePalette, TitleSizeAndEntries) {
    BuildItem(233);
    EXPECT_EQ(State.PaletteTitle, "V pe\xC5\x99in\xC4\x9B");
    EXPECT_EQ(State.PaletteCount, 256);
    EXPECT_EQ(EntryAt(1), (Colour{210, 179, 151}));
    EXPECT_EQ(EntryAt(256), (Colour{174, 176, 251}));
    // Entry 257, one past the table, reads black after the build.
    EXPECT_EQ(EntryAt(257), (Colour{0, 0, 0}));
    EXPECT_EQ(EntryAt(6), HexColour(0x020300));
    EXPECT_EQ(EntryAt(49), HexColour(0xFF504D));
    EXPECT_EQ(EntryAt(96), HexColour(0x001800));
    EXPECT_EQ(EntryAt(97), HexColour(0x012D00));
    EXPECT_EQ(EntryAt(130), HexColour(0x0094B0));
    EXPECT_EQ(EntryAt(141), HexColour(0x363636));
}

// Pins the fixed table's summary facts: all 256 colours distinct, channel sums, minima and maxima,
// which entries touch 0 or 255, the single grey, no lattice colour, and the near pairs.
TEST(FixedMoviePalette, FactsOfTheTable) {
    BuildItem(233);
    EXPECT_EQ(DistinctColours(256), 256u);
    Colour sum{0, 0, 0}, low{255, 255, 255}, high{0, 0, 0};
    std::vector<std::int64_t> withZero, with255, greys;
    for (std::int64_t i = 1; i <= 256; ++i) {
        Colour e = EntryAt(i);
        for (int c = 0; c < 3; ++c) {
            sum[c] += e[c];
            low[c] = std::min(low[c], e[c]);
            high[c] = std::max(high[c], e[c]);
        }
        if (e[0] == 0 || e[1] == 0 || e[2] == 0) withZero.push_back(i);
        if (e[0] == 255 || e[1] == 255 || e[2] == 255) with255.push_back(i);
        if (e[0] == e[1] && e[1] == e[2]) greys.push_back(i);
        EXPECT_FALSE(LatticeEntryOf(e).has_value()) << "entry " << i << " lies on the lattice";
    }
    // A single changed channel value anywhere in the table shifts one of these sums.
    EXPECT_EQ(sum, (Colour{33912, 27519, 28339}));
    EXPECT_EQ(low, (Colour{0, 3, 0}));
    EXPECT_EQ(high, (Colour{255, 243, 251}));
    EXPECT_EQ(withZero, (std::vector<std::int64_t>{6, 96, 97, 130}));
    EXPECT_EQ(with255, (std::vector<std::int64_t>{49}));
    EXPECT_EQ(greys, (std::vector<std::int64_t>{141}));

    // The pairs that differ by at most 3 in every channel.
    std::vector<std::pair<std::int64_t, std::int64_t>> near;
    // All 256 * 255 / 2 = 32640 unordered pairs are compared. Since a < b, each pair appears once
    // and in ascending order, matching the expected list.
    for (std::int64_t a = 1; a <= 256; ++a)
        for (std::int64_t b = a + 1; b <= 256; ++b) {
            Colour x = EntryAt(a), y = EntryAt(b);
            if (std::abs(x[0] - y[0]) <= 3 && std::abs(x[1] - y[1]) <= 3 && std::abs(x[2] - y[2]) <= 3)
                near.emplace_back(a, b);
        }
    EXPECT_EQ(near, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                        {128, 130}, {159, 206}, {169, 223}, {174, 183}, {177, 207}, {180, 181}, {226, 227}}));
}

// Builds item 236's 378-entry palette, clears the rows, then runs the fixed builder directly. Rows
// 257..378 must stay zero and the loop counters must keep their values.
TEST(FixedMoviePalette, LeavesRowsAbove256AndLoopCountersAlone) {
    BuildItem(236);  // a 378-entry palette first
    ClearPaletteRows();
    // Distinct non-zero values make a reset of any counter visible, including a reset to zero.
    State.LoopI = 11;
    State.LoopJ = 12;
    State.LoopK = 13;
    BuildFixedMoviePalette();
    for (std::int64_t i = 257; i <= 378; ++i) ASSERT_EQ(EntryAt(i), (Colour{0, 0, 0}));
    EXPECT_EQ(State.LoopI, 11);
    EXPECT_EQ(State.LoopJ, 12);
    EXPECT_EQ(State.LoopK, 13);
}

}  // namespace
