/*
 * Checks the output stage against fixed tables: plotting output planes under grid masks and the
 * corruption callback, fitting a picture to a native size, per-channel and per-pixel quantisation,
 * and the palette strip layout. Planes are filled through SetPixel and targets start as all-zero
 * pictures, so any nonzero target pixel was plotted. The corruption cases drive PlotOutputPlanes
 * with a callback that counts its calls and alternates its returned value, from which the expected
 * blackened pixels follow. Every case compares exact values, carrying the case's inputs in its
 * failure message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/plotting.h"
#include "engine/quantiser.h"
#include "engine/strip_layout.h"
#include "engine_test_support.h"

using namespace engine;
using namespace enginetest;

// A 5 by 5 plane with one colour everywhere, plotted under each grid mode with corruption level 0.
TEST(Plotting, GridMasks) {
    auto output = MakePlanes();
    for (Int x = 0; x < 5; ++x)
        for (Int y = 0; y < 5; ++y) SetPixel(*output, x, y, 10, 20, 30);
    const struct {
        int Mode;
        int Plotted;
    } cases[] = {{1, 25}, {2, 9}, {3, 4}, {4, 4}, {5, 1}, {6, 15}};
    for (const auto& c : cases) {
        Picture target = MakePicture(5, 5);
        // Level 0 with an empty callback, so only the grid decides which pixels are written.
        PlotOutputPlanes(*output, 5, 5, c.Mode, 0, {}, target);
        int plotted = 0;
        for (Int x = 0; x < 5; ++x)
            for (Int y = 0; y < 5; ++y)
                if (target.At(x, y) != 0) {
                    ++plotted;
                    // Each written pixel must be one the mask admits and must carry the plane's
                    // colour unchanged.
                    EXPECT_TRUE(GridPlotsPixel(c.Mode, x, y));
                    EXPECT_EQ(target.At(x, y), PackColor(10, 20, 30));
                }
        EXPECT_EQ(plotted, c.Plotted) << "grid mode " << c.Mode;
    }
    // Grid 2 on 5 by 5: x and y in {0, 2, 4}; the TV mask plots the even rows in full.
    EXPECT_TRUE(GridPlotsPixel(2, 4, 2));
    EXPECT_FALSE(GridPlotsPixel(2, 3, 2));
    EXPECT_TRUE(GridPlotsPixel(6, 3, 4));
    EXPECT_FALSE(GridPlotsPixel(6, 0, 1));
}

// White planes, so a blackened pixel shows as 0 in the target.
TEST(Plotting, CorruptionDrawsOncePerPlottedPixelAndBlackensOnItsValue) {
    auto output = MakePlanes();
    for (Int x = 0; x < 4; ++x)
        for (Int y = 0; y < 4; ++y) SetPixel(*output, x, y, 255, 255, 255);
    struct Case {
        int Grid, Level;
        Int Range, Blackening;
        int Draws;
    };
    // Draws equals the plotted pixels on 4 by 4: 16 for grid 1, 4 for grid 2 and 8 for the row
    // mask of mode 6.
    const Case cases[] = {
        {1, 1, 50, 3, 16}, {1, 2, 30, 3, 16}, {1, 3, 15, 3, 16}, {1, 4, 5, 3, 16},
        {2, 1, 50, 10, 4}, {2, 3, 15, 10, 4}, {6, 2, 30, 10, 8},
        {2, 4, 5, 3, 4},  // level 4 with a grid: its range never reaches 10, so it blackens on 3
    };
    for (const Case& c : cases) {
        std::vector<Int> ranges;
        Int counter = 0;
        Picture target = MakePicture(4, 4);
        Int last = -1;
        // The callback records each range it is given and returns Blackening on calls 1, 3, 5 and
        // so on, Blackening + 1 on the others.
        PlotOutputPlanes(*output, 4, 4, c.Grid, c.Level,
                         [&](Int range) {
                             ranges.push_back(range);
                             return (counter++ % 2 == 0) ? c.Blackening : c.Blackening + 1;
                         },
                         target, &last);
        EXPECT_EQ(static_cast<int>(ranges.size()), c.Draws) << c.Grid << "/" << c.Level;
        for (Int r : ranges) EXPECT_EQ(r, c.Range);
        int black = 0;
        for (Int x = 0; x < 4; ++x)
            for (Int y = 0; y < 4; ++y)
                if (GridPlotsPixel(c.Grid, x, y) && target.At(x, y) == 0) ++black;
        // Only the odd-numbered calls return the blackening value, so (Draws + 1) / 2 pixels turn
        // black: 8 of 16, 2 of 4.
        EXPECT_EQ(black, (c.Draws + 1) / 2) << c.Grid << "/" << c.Level;
        // Every case has an even number of draws, so the last value returned, which last receives,
        // is Blackening + 1.
        EXPECT_EQ(last, c.Blackening + 1);
    }
    // Grid 1 at level 0 with the value 3 does not blacken.
    EXPECT_FALSE(CorruptionBlackens(1, 0, 3));
}

// Every fit starts from the sizes 7 by 9 with Resize false, so a case that assigns no size would
// keep 7 and 9.
TEST(DisplayFit, FitTable) {
    struct Case {
        Int W, H, NW, NH;
        float Width, Height;
    };
    const Case cases[] = {
        {512, 384, 256, 192, 256, 192}, {512, 383, 256, 192, 256, 191}, {512, 384, 160, 200, 160, 120},
        {400, 384, 320, 200, 208, 200}, {288, 384, 80, 192, 80, 106},   {300, 384, 320, 200, 156, 200},
        {512, 150, 320, 200, 320, 93},  {384, 384, 256, 192, 256, 192}, {512, 384, 1024, 768, 512, 384},
        {256, 192, 256, 192, 256, 192},
        // A side equal to the native side counts as fitting.
        {512, 200, 320, 200, 320, 125}, {320, 384, 320, 200, 166, 200},
        // No side is ever 0.
        {512, 1, 256, 192, 256, 1},     {1, 384, 320, 200, 1, 200},
        // Square, one side equal to the native side and the other larger: no case of the fit
        // assigns a size, so the native size set for every square picture stands (stretched,
        // like a square larger both ways), not a square of the smaller native side.
        {320, 320, 320, 200, 320, 200}, {192, 192, 80, 192, 80, 192},
        // Square, larger one way and smaller the other: fitted by the ratio, 256 by 256.
        {300, 300, 256, 384, 256, 256},
    };
    for (const Case& c : cases) {
        // True turns the resolution menu on.
        const DisplayFit fit = FitToNativeSize(c.W, c.H, c.NW, c.NH, true, DisplayFit{7.0f, 9.0f, false});
        EXPECT_EQ(fit.Width, c.Width) << c.W << "x" << c.H << " in " << c.NW << "x" << c.NH;
        EXPECT_EQ(fit.Height, c.Height) << c.W << "x" << c.H << " in " << c.NW << "x" << c.NH;
        // With the menu on, every case sets Resize.
        EXPECT_TRUE(fit.Resize);
    }
}

// With the menu off, a non-square picture keeps the given sizes and Resize stays false, while a
// square one takes the native size.
TEST(DisplayFit, WithoutTheResolutionMenuOnlyASquarePictureSetsTheSizes) {
    DisplayFit fit = FitToNativeSize(512, 384, 256, 192, false, DisplayFit{7.0f, 9.0f, false});
    EXPECT_FALSE(fit.Resize);
    EXPECT_EQ(fit.Width, 7.0f);
    EXPECT_EQ(fit.Height, 9.0f);
    fit = FitToNativeSize(300, 300, 256, 192, false, DisplayFit{7.0f, 9.0f, false});
    EXPECT_EQ(fit.Width, 256.0f);
    EXPECT_EQ(fit.Height, 192.0f);
}

TEST(Quantiser, ChannelLevels) {
    // Three bits: inputs 5, 37, ..., 229 map to eight levels, the top one 254 rather than 255.
    const Int three[] = {0, 36, 72, 109, 145, 182, 218, 254};
    for (Int k = 0; k < 8; ++k) EXPECT_EQ(ChannelLevel(32 * k + 5, 3), three[k]);
    const Int five[] = {0, 8, 16, 24, 32, 41, 49, 57, 65, 74, 82, 90, 98, 106, 115, 123,
                        131, 139, 148, 156, 164, 172, 180, 189, 197, 205, 213, 222, 230, 238, 246, 254};
    for (Int k = 0; k < 32; ++k) EXPECT_EQ(ChannelLevel(8 * k, 5), five[k]);
    // At six bits 84 stays 84 and 88 becomes 89.
    EXPECT_EQ(ChannelLevel(84, 6), 84);
    EXPECT_EQ(ChannelLevel(88, 6), 89);
    EXPECT_EQ(ChannelLevel(255, 6), 254);
    EXPECT_EQ(ChannelLevel(255, 2), 255);
    EXPECT_EQ(ChannelLevel(255, 4), 255);
    // Inputs outside 0..255 are not clamped: 300 gives 306 and -100 gives -109.
    EXPECT_EQ(ChannelLevel(300, 4), 306);
    EXPECT_EQ(ChannelLevel(-100, 3), -109);
}

TEST(Quantiser, HandCheckedPixels) {
    constexpr Int kMin64 = std::numeric_limits<Int>::min();
    struct Case {
        const char* Name;
        Int R, G, B;
        int Mode;
        bool Compensated;
        Int Red, Green, Blue;
    };
    // The mode is the total bit depth, per the case names: 8 for 3-3-2, 12 for 4-4-4, 15 for 5-5-5
    // and 16 for 5-6-5.
    const Case cases[] = {
        {"white 3-3-2", 255, 255, 255, 8, false, 254, 254, 255},
        {"white compensated", 255, 255, 255, 8, true, 254, 254, 255},
        {"white 4-4-4", 255, 255, 255, 12, false, 255, 255, 255},
        {"white 5-5-5", 255, 255, 255, 15, false, 254, 254, 254},
        {"white 5-6-5", 255, 255, 255, 16, false, 254, 254, 254},
        {"grey 3-3-2", 128, 128, 128, 8, false, 145, 145, 170},
        {"grey compensated", 128, 128, 128, 8, true, 145, 145, 170},
        {"grey 4-4-4", 128, 128, 128, 12, false, 136, 136, 136},
        {"grey 5-5-5", 128, 128, 128, 15, false, 131, 131, 131},
        {"grey 5-6-5", 128, 128, 128, 16, false, 131, 129, 131},
        {"remainder 32", 200, 200, 96, 8, true, 218, 218, 85},
        {"remainder 33", 200, 200, 97, 8, true, 205, 205, 85},
        {"ladder 64..127 and 32..63", 100, 40, 97, 8, true, 85, 0, 85},
        {"ladder below 32 writes 0", 10, 31, 97, 8, true, 0, 0, 85},
        {"negative blue never takes the ladder", 200, 200, -31, 8, true, 218, 218, 0},
        {"above 255 and below 0", 300, -15, -100, 12, false, 255, 0, 0},
        {"most negative value", kMin64, 0, 0, 12, false, 0, 0, 0},
        {"compensated flag ignored at 12 bits", 200, 200, 97, 12, true, 204, 204, 102},
    };
    for (const Case& c : cases) {
        // The outputs start at 77 so an output the call never writes would show up.
        Int red = 77, green = 77, blue = 77;
        QuantisePixel(c.R, c.G, c.B, c.Mode, c.Compensated, red, green, blue);
        EXPECT_EQ(red, c.Red) << c.Name;
        EXPECT_EQ(green, c.Green) << c.Name;
        EXPECT_EQ(blue, c.Blue) << c.Name;
    }
    // An unknown depth writes nothing; only the clamp acts.
    Int red = 300, green = -4, blue = 9;
    QuantisePixel(1, 2, 3, 0, false, red, green, blue);
    EXPECT_EQ(red, 255);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 9);
}

TEST(StripLayout, ByPaletteSize) {
    struct Case {
        Int N;
        int Mode;
        Int Shown, W, H;
        bool Sunken, Random;
        Int FirstX, LastEnd;  // x of entry 1; where the last view ends (sunken views are 4 wider)
    };
    // Fewer than four entries show no strip; from 93 entries on the swatches are no longer sunken.
    const Case cases[] = {
        {1, 0, 0, 0, 0, false, false, 0, 0},       {3, 0, 0, 0, 0, false, false, 0, 0},
        {4, 0, 4, 255, 22, true, false, 1, 1025},  {16, 0, 16, 60, 22, true, false, 0, 1024},
        {33, 0, 33, 27, 22, true, false, 0, 1023}, {92, 0, 92, 8, 23, true, false, 1, 1014},
        {93, 0, 93, 7, 23, false, false, 0, 743},  {256, 0, 256, 3, 23, false, false, 1, 1024},
        {257, 0, 220, 2, 23, false, false, 1, 660}, {378, 0, 341, 2, 23, false, false, 1, 1023},
        {512, 0, 512, 2, 23, false, false, 0, 1024}, {512, 8, 256, 3, 23, false, false, 1, 1024},
        {512, 12, 512, 2, 23, false, true, 0, 1024}, {400, 16, 400, 2, 23, false, true, 0, 800},
    };
    for (const Case& c : cases) {
        const StripLayout layout = PaletteStripLayout(c.N, c.Mode);
        EXPECT_EQ(layout.Shown, c.Shown) << c.N;
        if (c.Shown == 0) continue;
        EXPECT_EQ(layout.SwatchWidth, c.W) << c.N;
        EXPECT_EQ(layout.SwatchHeight, c.H) << c.N;
        EXPECT_EQ(layout.Sunken, c.Sunken) << c.N;
        EXPECT_EQ(layout.RandomSwatches, c.Random) << c.N;
        EXPECT_EQ(layout.XOf(1), c.FirstX) << c.N;
        // Where the last swatch ends: its x plus its width, plus 4 when sunken.
        EXPECT_EQ(layout.XOf(layout.Shown) + layout.SwatchWidth + (layout.Sunken ? 4 : 0), c.LastEnd) << c.N;
    }
    // The table's last-pixel column at the largest N of every range.
    const Int ends[][2] = {{5, 1021},  {8, 1026},  {10, 1011}, {13, 1026}, {15, 1020}, {17, 1020}, {18, 1026},
                           {19, 1026}, {20, 1021}, {21, 1011}, {24, 1007}, {27, 1024}, {29, 1017}, {32, 1024},
                           {40, 1000}, {46, 1013}, {51, 1020}, {64, 1024}, {85, 1022}, {128, 1023}, {192, 959}};
    for (const auto& [n, end] : ends) {
        const StripLayout layout = PaletteStripLayout(n, 0);
        EXPECT_EQ(layout.XOf(layout.Shown) + layout.SwatchWidth + (layout.Sunken ? 4 : 0), end) << n;
    }
    // With 257 entries only 220 are shown; swatch 220 starts at 658 and its width 2 ends it at
    // 660.
    EXPECT_EQ(PaletteStripLayout(257, 0).XOf(220), 658);
}
