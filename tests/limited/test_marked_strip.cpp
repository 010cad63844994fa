#include <gtest/gtest.h>

#include <vector>

#include "limited/marked_strip.h"

namespace {

// One expected row: the entry count, each swatch's image size, the distance between neighbouring
// left edges, the X of the first swatch, and whether views carry the 4-pixel border.
struct RowCase {
    Int N;
    Int Width, Height, Step, FirstX;
    bool Bordered;
};

// The whole layout table, as the sixteen-place member draws it.
const std::vector<RowCase> kRows{
    {5, 200, 22, 204, 1, true},  {10, 97, 22, 102, 1, true}, {13, 74, 22, 79, 0, true}, {15, 64, 22, 68, 0, true},
    {16, 60, 22, 64, 0, true},   {17, 55, 22, 60, 1, true},  {18, 53, 22, 57, 0, true}, {19, 50, 22, 54, 0, true},
    {20, 47, 22, 51, 1, true},   {24, 37, 22, 42, 0, true},  {27, 32, 22, 38, 0, true}, {29, 32, 22, 35, 1, true},
    {32, 28, 22, 32, 0, true},   {33, 27, 22, 31, 0, true},  {51, 16, 22, 20, 0, true}, {64, 12, 22, 16, 0, true},
    {121, 7, 23, 8, 0, false},   {128, 7, 23, 8, 0, false},  {192, 4, 23, 5, 0, false}, {246, 3, 23, 4, 1, false},
    {256, 3, 23, 4, 1, false},   {512, 2, 23, 2, 0, false},
};

// One past the right edge of a view: bordered views are 4 wider than their image.
Int RightEdge(const MarkedSwatch& s) { return s.X + s.ImageWidth + (s.Bordered ? 4 : 0); }
// The last pixel column a view covers.
Int LastPixel(const MarkedSwatch& s) { return RightEdge(s) - 1; }

// Besides positions, the requested size is pinned: 64 wide only for the bordered 15-entry row and
// 60 otherwise, 22 high when bordered and 23 when not.
TEST(MarkedStripLayout, EveryRowPlacesEverySwatchAndStaysInTheWindow) {
    for (const RowCase& row : kRows) {
        SCOPED_TRACE(row.N);
        const std::vector<MarkedSwatch> swatches = LayOutMarkedStrip(row.N, 16, {});
        ASSERT_EQ(static_cast<Int>(swatches.size()), row.N);
        for (Int j = 1; j <= row.N; ++j) {
            const MarkedSwatch& s = swatches[static_cast<std::size_t>(j - 1)];
            EXPECT_EQ(s.Entry, j);
            EXPECT_EQ(s.X, row.Step * (j - 1) + row.FirstX);
            EXPECT_EQ(s.Y, 460);
            EXPECT_EQ(s.ImageWidth, row.Width);
            EXPECT_EQ(s.ImageHeight, row.Height);
            EXPECT_EQ(s.Bordered, row.Bordered);
            EXPECT_EQ(s.RequestedWidth, row.Bordered ? (row.N == 15 ? 64 : 60) : 60);
            EXPECT_EQ(s.RequestedHeight, row.Bordered ? 22 : 23);
        }
        // 13 entries reach the bound exactly: the last X is 79 * 12 = 948, and 948 + 74 + 4 = 1026
        // gives a last pixel of 1025.
        EXPECT_LE(LastPixel(swatches.back()), 1025);
    }
}

// For 16 entries the last view starts at 64 * 15 = 960 and ends at 960 + 60 + 4 = 1024, so its
// last pixel is 1023; for 512 it is 2 * 511 + 2 - 1.
TEST(MarkedStripLayout, RowsThatEndAtTheSamePixel) {
    for (Int n : {16, 27, 32, 64, 256, 512}) {
        const std::vector<MarkedSwatch> swatches = LayOutMarkedStrip(n, 16, {});
        ASSERT_FALSE(swatches.empty()) << n;
        EXPECT_EQ(LastPixel(swatches.back()), 1023) << n;
    }
}

// Counts missing from the table give an empty layout for every member size, even with places
// chosen, and FindMarkedStripRow has no row for them.
TEST(MarkedStripLayout, SizesBetweenRowsDrawNothing) {
    for (Int n : {1, 2, 3, 4, 6, 12, 28, 100, 122, 255, 257, 378, 511}) {
        for (Int member : {4, 16, 64, 256}) {
            EXPECT_TRUE(LayOutMarkedStrip(n, member, std::vector<Int>{1, 2}).empty()) << n << " " << member;
            EXPECT_FALSE(FindMarkedStripRow(n, member).has_value());
        }
    }
}

struct LowerCase {
    Int Member;
    Int N;
    bool Lowers;
};

TEST(MarkedStripLayout, RowsInWhichEachMemberLowersChosenEntries) {
    const std::vector<LowerCase> cases{
        {16, 27, true},  {16, 64, true},   {16, 121, true},  {16, 128, true},  {16, 512, true},  {16, 16, false},
        {16, 256, false}, {4, 27, true},   {4, 64, false},   {4, 121, true},   {4, 128, true},   {4, 512, true},
        {64, 27, false}, {64, 64, false},  {64, 128, true},  {64, 512, true},  {256, 27, false}, {256, 64, false},
        {256, 121, true}, {256, 512, true}, {256, 256, false},
    };
    for (const LowerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "member " << c.Member << " N " << c.N);
        EXPECT_EQ(MarkedStripLowersRow(c.N, c.Member), c.Lowers);
        // Only the first place names an entry, 3, so swatch index 2 moves to 464 exactly when the
        // member lowers that row, while entry 2 at index 1 stays on 460. The same count can lower
        // for one member and not another, as 64 entries do for member 16 but not for 4.
        const std::vector<Int> places(static_cast<std::size_t>(c.Member), 0);
        std::vector<Int> chosen = places;
        chosen[0] = 3;
        const std::vector<MarkedSwatch> swatches = LayOutMarkedStrip(c.N, c.Member, chosen);
        ASSERT_EQ(static_cast<Int>(swatches.size()), c.N);
        EXPECT_EQ(swatches[2].Y, c.Lowers ? 464 : 460);
        EXPECT_EQ(swatches[1].Y, 460);
    }
}

// Under member 4 the 27-entry row drops the border and requests 60 by 23, but keeps member 16's
// 38-pixel step. Both members lower just the entries named in places, and member 16 takes this
// four-element list too.
TEST(MarkedStripLayout, FourPlaceMemberDrawsTheCpcPaletteWithoutBorders) {
    // The two-colour conversion fills places 1 and 2 and leaves 3 and 4 at 0.
    const std::vector<Int> places{27, 5, 0, 0};
    const std::vector<MarkedSwatch> four = LayOutMarkedStrip(27, 4, places);
    const std::vector<MarkedSwatch> sixteen = LayOutMarkedStrip(27, 16, places);
    ASSERT_EQ(four.size(), 27u);
    ASSERT_EQ(sixteen.size(), 27u);
    for (std::size_t i = 0; i < 27; ++i) {
        EXPECT_FALSE(four[i].Bordered);
        EXPECT_EQ(four[i].RequestedWidth, 60);
        EXPECT_EQ(four[i].RequestedHeight, 23);
        EXPECT_TRUE(sixteen[i].Bordered);
        EXPECT_EQ(four[i].X, sixteen[i].X);
        EXPECT_EQ(four[i].X, 38 * static_cast<Int>(i));
        const bool lowered = four[i].Entry == 27 || four[i].Entry == 5;
        EXPECT_EQ(four[i].Y, lowered ? 464 : 460) << four[i].Entry;
        EXPECT_EQ(sixteen[i].Y, lowered ? 464 : 460) << sixteen[i].Entry;
    }
}

// Places hold the even entries 2..512. Copying place 11 over place 10 turns entry 22 into a second
// 24, and 600 lies past the 512 entries, so 255 distinct entries are lowered.
TEST(MarkedStripLayout, LatticeWithTwoHundredFiftySixPlacesLowersEachChosenEntryOnce) {
    std::vector<Int> places;
    for (Int e = 2; e <= 512; e += 2) places.push_back(e);  // 256 entries
    places[10] = places[11];                              // a repeat: one entry fewer
    places.push_back(600);                                // beyond N: ignored
    const std::vector<MarkedSwatch> swatches = LayOutMarkedStrip(512, 256, places);
    ASSERT_EQ(swatches.size(), 512u);
    Int lowered = 0;
    for (const MarkedSwatch& s : swatches) {
        EXPECT_EQ(s.X, 2 * (s.Entry - 1));
        EXPECT_FALSE(s.Bordered);
        if (s.Y == 464) ++lowered;
    }
    EXPECT_EQ(lowered, 255);
    EXPECT_EQ(swatches[21].Y, 460);  // entry 22 lost its place to the repeat
}

TEST(MarkedStripLayout, OverlapAndGapsOfNeighbours) {
    // 29 entries: bordered 36-wide views at a 35 step overlap by one pixel.
    const std::vector<MarkedSwatch> s29 = LayOutMarkedStrip(29, 16, {});
    EXPECT_EQ(RightEdge(s29[0]) - s29[1].X, 1);
    // 10 entries step 102, not 101.
    const std::vector<MarkedSwatch> s10 = LayOutMarkedStrip(10, 16, {});
    // A bordered view here is 97 + 4 = 101 wide, so the 102 step leaves a one-pixel gap after each
    // swatch.
    EXPECT_EQ(s10[1].X - s10[0].X, 102);
    EXPECT_EQ(s10[0].X, 1);
}

}  // namespace
