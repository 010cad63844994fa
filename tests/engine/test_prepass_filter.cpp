/*
 * Tests the per-pixel pre-processing pass and the edge filter on plane sets built by the test
 * support helpers. The prepass cases turn a packed colour and settings into three plane values,
 * including unclamped, negative and most-negative results. The whole-picture run checks which
 * cells are written and which columns are reported. The filter tests set chosen cells, run
 * ApplyEdgeFilterToPlanes with a divisor and compare the cells it rewrites. Planes are indexed
 * [x][y], and cells just outside the given width and height show what a pass leaves alone or reads
 * as zero.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/edge_filter.h"
#include "engine/prepass.h"
#include "engine_test_support.h"

using namespace engine;
using namespace enginetest;

namespace {

// The lowest Int, which the spacing-3 case must yield and which the filter tests feed in to check
// that the result is clamped.
constexpr Int kMin64 = std::numeric_limits<Int>::min();

// One hand-checked pixel: a name for failure messages, the packed input colour, the settings, and
// the expected red, green and blue plane values.
struct PrepassCase {
    const char* Name;
    std::uint32_t Colour;
    PrepassSettings Settings;
    Int Red, Green, Blue;
};

// Sets only the fields the cases vary. The defaults mean no light offset, proximity and dark
// difference off, and divisor and step 1.
PrepassSettings With(int mode, Int light = 0, bool proximity = false, Int d = 1, bool dark = false, Int s = 1) {
    PrepassSettings p;
    p.PixelColorMode = mode;
    p.LightOffset = light;
    p.ProximityOn = proximity;
    p.ProximityDivisor = d;
    p.DarkDifferenceOn = dark;
    p.DarkStep = s;
    return p;
}

}  // namespace

TEST(Prepass, HandCheckedPixels) {
    const PrepassCase cases[] = {
        {"defaults keep the channels", PackColor(12, 34, 56), With(1), 12, 34, 56},
        // Proximity at d = 1: blue 140, green 300, red 2*100 + 2*140 = 480, unclamped.
        {"proximity uses the new blue", PackColor(100, 50, 20), With(1, 0, true, 1), 480, 300, 140},
        // d = 3: blue (40 + 100) / 3 = 46, green (100 + 200) / 3 = 100, red (200 + 92) / 3 = 97.
        {"proximity divides and truncates", PackColor(100, 50, 20), With(1, 0, true, 3), 97, 100, 46},
        {"spacing 2 on white", 0xFFFFFF, With(2), 361, 361, 361},
        {"spacing 4 on white", 0xFFFFFF, With(4), 303, 303, 303},
        {"light -15 on black", 0, With(1, -15), -15, -15, -15},
        {"spacing 2 on black with light -15", 0, With(2, -15), 21, 21, 21},
        {"spacing 3 negative sum", 0, With(3, -15), kMin64, kMin64, kMin64},
        {"dark difference pushes up and down", PackColor(200, 100, 0), With(1, 0, false, 1, true, 1), 201, 99, 0},
        {"dark difference clamps 256", PackColor(255, 0, 0), With(1, 0, false, 1, true, 1), 255, 0, 0},
        // o = 20: 110 shows as 130 (> 127) and so becomes 110 + s.
        {"dark difference starts from the raw channel", PackColor(110, 110, 110), With(1, 20, false, 1, true, 3), 113, 113, 113},
    };
    // Each case runs PreprocessPixel on its own, so no state is carried between cases.
    for (const PrepassCase& c : cases) {
        const PrepassPixel px = PreprocessPixel(c.Colour, c.Settings);
        EXPECT_EQ(px.PlaneRed, c.Red) << c.Name;
        EXPECT_EQ(px.PlaneGreen, c.Green) << c.Name;
        EXPECT_EQ(px.PlaneBlue, c.Blue) << c.Name;
    }
}

// The 3x2 picture is colour (1, 2, 3). Cells (3, 0) and (0, 2) lie just outside it and are
// pre-set, so any write beyond the picture would change them.
TEST(Prepass, WritesOnlyThePictureAndReportsEveryColumn) {
    Picture picture = MakePicture(3, 2, PackColor(1, 2, 3));
    auto planes = MakePlanes();
    SetPixel(*planes, 3, 0, 77, 77, 77);
    SetPixel(*planes, 0, 2, 88, 88, 88);
    std::vector<Int> columns;
    PrepassPixel last;
    PrepassMemo memo;
    // The callback must receive each column once, in order, and last must end up holding the last
    // pixel processed.
    PreprocessPicture(picture, 3, 2, With(1), *planes, memo, [&](Int x) { columns.push_back(x); }, &last);
    EXPECT_EQ(columns, (std::vector<Int>{0, 1, 2}));
    EXPECT_EQ(planes->Red[2][1], 1);
    EXPECT_EQ(planes->Blue[0][0], 3);
    EXPECT_EQ(planes->Red[3][0], 77);   // outside the picture: untouched
    EXPECT_EQ(planes->Red[0][2], 88);
    EXPECT_EQ(last.PixelBlue, 3);
}

TEST(EdgeFilter, FlatAreaKeepsItsValuesAndAnEdgeIsPushed) {
    auto planes = MakePlanes();
    const Int W = 4, H = 3;
    for (Int x = 0; x < W; ++x)
        for (Int y = 0; y < H; ++y) SetPixel(*planes, x, y, 100, 100, 100);
    // An edge: pixel (1, 1) of 200 against a right neighbour of 40 (and flat 200 below).
    SetPixel(*planes, 1, 1, 200, 100, 100);
    SetPixel(*planes, 2, 1, 40, 100, 100);
    SetPixel(*planes, 1, 2, 200, 100, 100);
    SetPixel(*planes, 2, 2, 200, 100, 100);
    // With divisor 15, the pixel moves by its right-neighbour difference divided by 15.
    // Differences against the 200-valued cells below it are 0, so those steps add nothing.
    ApplyEdgeFilterToPlanes(*planes, W, H, 15);
    EXPECT_EQ(planes->Red[1][1], 210);     // 200 + 160 div 15
    EXPECT_EQ(planes->Green[1][1], 100);   // flat
    EXPECT_EQ(planes->Green[0][0], 100);   // column 0 and row 0 are not filtered
    EXPECT_EQ(planes->Red[0][1], 100);
}

TEST(EdgeFilter, NeighboursOutsideThePictureReadAsZero) {
    // Leftovers of an earlier, wider picture in column 2 and row 2 must not change the result.
    auto fresh = MakePlanes();
    // The stale planes hold 250 in column 2 and row 2, just outside the 2x2 picture. Equal results
    // from fresh and stale planes show that those cells are never read. The third step of the
    // traced sum divides by 23, that is k + 8.
    auto stale = MakePlanes();
    for (Int x = 0; x < 3; ++x) {
        for (Int y = 0; y < 3; ++y) {
            SetPixel(*stale, x, y, 250, 250, 250);
        }
    }
    for (Int x = 0; x < 2; ++x) {
        for (Int y = 0; y < 2; ++y) {
            SetPixel(*fresh, x, y, 90, 90, 90);
            SetPixel(*stale, x, y, 90, 90, 90);
        }
    }
    ApplyEdgeFilterToPlanes(*fresh, 2, 2, 15);
    ApplyEdgeFilterToPlanes(*stale, 2, 2, 15);
    EXPECT_EQ(fresh->Red[1][1], stale->Red[1][1]);
    // 90 + 90 div 15 = 96, + 96 div 15 = 102, + 102 div 23 = 106
    EXPECT_EQ(fresh->Red[1][1], 106);
}

// The most negative red against a bright neighbour makes the difference overflow. Only the range
// 0..255 of the result is checked, for divisors 1, 0 and -1.
TEST(EdgeFilter, WrapsAroundAndClampsTheMostNegativeValue) {
    auto planes = MakePlanes();
    SetPixel(*planes, 1, 1, kMin64, kMin64, 0);
    SetPixel(*planes, 2, 1, 255, 0, 0);
    ApplyEdgeFilterToPlanes(*planes, 3, 3, 1);
    EXPECT_GE(planes->Red[1][1], 0);
    EXPECT_LE(planes->Red[1][1], 255);
    // A divisor of 0 is taken as 1; -1 wraps -2^63 around instead of trapping.
    SetPixel(*planes, 1, 1, kMin64, kMin64, 0);
    ApplyEdgeFilterToPlanes(*planes, 3, 3, 0);
    EXPECT_GE(planes->Red[1][1], 0);
    EXPECT_LE(planes->Red[1][1], 255);
    SetPixel(*planes, 1, 1, kMin64, kMin64, 0);
    ApplyEdgeFilterToPlanes(*planes, 3, 3, -1);
    EXPECT_GE(planes->Red[1][1], 0);
    EXPECT_LE(planes->Red[1][1], 255);
}

TEST(EdgeFilter, NegativeDivisorsOfTheHighestLevelsDivideAsTheyAre) {
    // Level 87 gives k = -1 and k + 8 = 7. Pixel (1, 1) of 100, right neighbour 40, lower
    // neighbour 70, lower-right neighbour 10 (each read as the pre-processing pass left it):
    //   100 + (100 - 40) div -1 = 40; 40 + (40 - 70) div -1 = 70; 70 + (70 - 10) div 7 = 78.
    // k = -3, k + 8 = 5: 100 + 60 div -3 = 80; 80 + 10 div -3 = 77 (truncated toward zero);
    // 77 + 67 div 5 = 90.
    const struct {
        Int K, Expected;
    } cases[] = {{-1, 78}, {-3, 90}};
    for (const auto& c : cases) {
        // Fresh planes for each case, so the first case's rewritten (1, 1) does not feed the
        // second.
        auto planes = MakePlanes();
        SetPixel(*planes, 1, 1, 100, 100, 100);
        SetPixel(*planes, 2, 1, 40, 100, 100);
        SetPixel(*planes, 1, 2, 70, 100, 100);
        SetPixel(*planes, 2, 2, 10, 100, 100);
        ApplyEdgeFilterToPlanes(*planes, 3, 3, c.K);
        EXPECT_EQ(planes->Red[1][1], c.Expected) << "k = " << c.K;
        EXPECT_EQ(planes->Green[1][1], 100) << "k = " << c.K;  // flat
    }
}

TEST(EdgeFilter, PicturesOnePixelWideOrHighAreNotFiltered) {
    auto planes = MakePlanes();
    // 300 is above 255 and is expected back unchanged, which shows that no filtering or clamping
    // touched the cell.
    SetPixel(*planes, 0, 0, 300, 300, 300);
    SetPixel(*planes, 0, 1, 300, 300, 300);
    ApplyEdgeFilterToPlanes(*planes, 1, 2, 15);
    EXPECT_EQ(planes->Red[0][1], 300);
}
