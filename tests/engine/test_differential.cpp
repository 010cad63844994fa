// Randomised differential tests: the fast pre-pass and search against the straightforward
// ones, over random settings, palettes and pictures. Any difference in a single pixel fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>

#include "engine/matching.h"
#include "engine/pipeline.h"
#include "engine_test_support.h"

using namespace engine;
using namespace enginetest;

namespace {

// The most negative 64-bit value, used below as an extreme channel value for a pixel.
constexpr Int kMin64 = std::numeric_limits<Int>::min();

// A seeded Mersenne Twister, so every test replays the same sequence from its fixed seed and a
// reported trial number can be reproduced.
struct Random {
    std::mt19937_64 engine;
    explicit Random(std::uint64_t seed) : engine(seed) {}
    // Both bounds are inclusive; a new distribution is built on each call and draws from the
    // shared engine.
    Int Between(Int low, Int high) { return std::uniform_int_distribution<Int>(low, high)(engine); }
    // True for percent of the hundred outcomes 1..100; Chance(30) succeeds when the draw is 30 or
    // less.
    bool Chance(int percent) { return Between(1, 100) <= percent; }
};

// Fills rows 1..count and hands the chosen count back through the reference parameter.
std::unique_ptr<PaletteRows> RandomPalette(Random& rnd, Int& count) {
    static const Int sizes[] = {1, 2, 3, 4, 5, 16, 27, 64, 128, 256, 378, 512};
    // Half the time any size from 1 to 512, otherwise one of the listed sizes, which include the
    // extremes 1 and 512.
    count = rnd.Chance(50) ? rnd.Between(1, 512) : sizes[rnd.Between(0, 11)];
    static const Int lattice[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    const bool onLattice = rnd.Chance(30);
    auto palette = std::make_unique<PaletteRows>();
    for (Int i = 1; i <= count; ++i) {
        auto& row = (*palette)[static_cast<std::size_t>(i)];
        // About one row in five after the first copies an earlier row, so palettes carry exact
        // duplicates and exercise the choice between equal entries.
        if (i > 1 && rnd.Chance(20)) {
            row = (*palette)[static_cast<std::size_t>(rnd.Between(1, i - 1))];  // a duplicate
        } else if (onLattice) {
            // The lattice choice is made once per palette, so either all freshly drawn rows sit on
            // the eight levels or none are restricted.
            row = {0, lattice[rnd.Between(0, 7)], lattice[rnd.Between(0, 7)], lattice[rnd.Between(0, 7)]};
        } else {
            row = {0, rnd.Between(0, 255), rnd.Between(0, 255), rnd.Between(0, 255)};
        }
    }
    return palette;
}

ConversionSettings RandomSettings(Random& rnd) {
    ConversionSettings s;
    // Mostly the levels the panels reach (0..81), sometimes any level up to 100.
    const Int top = rnd.Chance(80) ? 81 : 100;
    // Each level is drawn on its own from 0 to the same top.
    s.Levels.Dithering = rnd.Between(0, top);
    s.Levels.Contrast = rnd.Between(0, top);
    s.Levels.DarkDifference = rnd.Between(0, top);
    s.Levels.RgbEquivalents = rnd.Between(0, top);
    s.Levels.PenaltySaturation = rnd.Between(0, top);
    s.Levels.Light = rnd.Between(0, top);
    s.Levels.DominantColor = rnd.Between(0, top);
    s.Levels.Proximity = rnd.Between(0, top);
    s.Levels.RgbEquivalentsOn = rnd.Chance(40);
    s.DitheringOn = rnd.Chance(40);
    s.DarkDifferenceOn = rnd.Chance(40);
    s.PenaltySaturationOn = rnd.Chance(40);
    s.ProximityOn = rnd.Chance(30);
    s.DominantColorBox = rnd.Chance(40);
    // Mode 1 half the time, otherwise 2, 3 or 4 evenly.
    s.PixelColorMode = static_cast<int>(rnd.Chance(50) ? 1 : rnd.Between(2, 4));
    // This branch overrides the contrast, equivalents and proximity fields drawn above for about
    // three trials in ten.
    if (rnd.Chance(30)) {  // the squared distance with wide channels (Proximity R-G-B at d = 1)
        s.Levels.Contrast = rnd.Between(38, 48);
        s.Levels.RgbEquivalentsOn = false;
        s.ProximityOn = true;
        s.Levels.Proximity = rnd.Between(0, 13);
    }
    // Swap mode 1 half the time, otherwise one of 2..6.
    s.SwapMode = static_cast<int>(rnd.Chance(50) ? 1 : rnd.Between(2, 6));
    return s;
}

Picture RandomPicture(Random& rnd, Int width, Int height) {
    Picture picture = MakePicture(width, height);
    // Six random colours plus black and white; four pixels in ten reuse this list, so pictures
    // contain many repeated values.
    std::vector<std::uint32_t> common;
    for (int i = 0; i < 6; ++i) common.push_back(static_cast<std::uint32_t>(rnd.Between(0, 0xFFFFFF)));
    common.push_back(0);
    common.push_back(0xFFFFFF);
    for (Int y = 0; y < height; ++y) {
        for (Int x = 0; x < width; ++x) {
            std::uint32_t c;
            const Int kind = rnd.Between(0, 9);
            if (kind < 4) {
                c = common[static_cast<std::size_t>(rnd.Between(0, static_cast<Int>(common.size()) - 1))];
            } else if (kind < 7) {  // a gradient with a little noise
                // A horizontal ramp with noise of up to 3, wrapped to 0..255; max guards the
                // division for width 0. For width 40 and x = 20 the ramp gives 20 * 255 / 40 = 127
                // before the noise.
                const Int v = (x * 255 / std::max<Int>(width, 1) + rnd.Between(-3, 3)) & 0xFF;
                // Green ramps with y and blue is v + y wrapped with the mask, so neighbouring
                // pixels differ slightly.
                c = PackColor(v, (y * 255 / std::max<Int>(height, 1)) & 0xFF, (v + y) & 0xFF);
            } else {
                c = static_cast<std::uint32_t>(rnd.Between(0, 0xFFFFFF));
            }
            picture.At(x, y) = c;
        }
    }
    return picture;
}

// One line naming every level and switch, appended to failure messages so the settings of a
// failing trial can be read back.
std::string Describe(const ConversionSettings& s, Int count) {
    std::ostringstream out;
    out << "N=" << count << " levels(dith " << s.Levels.Dithering << ", contrast " << s.Levels.Contrast << ", dark "
        << s.Levels.DarkDifference << ", rgbeq " << s.Levels.RgbEquivalents << ", pen " << s.Levels.PenaltySaturation
        << ", light " << s.Levels.Light << ", dom " << s.Levels.DominantColor << ", prox " << s.Levels.Proximity
        << ") on(dith " << s.DitheringOn << ", dark " << s.DarkDifferenceOn << ", rgbeq " << s.Levels.RgbEquivalentsOn
        << ", pen " << s.PenaltySaturationOn << ", prox " << s.ProximityOn << ", dom " << s.DominantColorBox
        << ") pixelcolor " << s.PixelColorMode << " swap " << s.SwapMode;
    return out.str();
}

}  // namespace

// Parameterised on a bool: SetUp allows or forbids the wide kernel for the whole test, and
// TearDown sets it back to allowed whatever the parameter was, so later tests start from that
// state.
class DifferentialKernels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { PaletteMatcher::AllowWideKernel(GetParam()); }
    void TearDown() override { PaletteMatcher::AllowWideKernel(true); }
};

// Bool() runs every parameterised test twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(WideAndPortable, DifferentialKernels, ::testing::Bool());

TEST_P(DifferentialKernels, WholePassesAgreeWithTheLiteralOnesOverRandomSettings) {
    Random rnd(20240611);
    // Both buffer sets live on the heap and are reused by all 600 trials rather than rebuilt.
    auto fast = std::make_unique<ConversionBuffers>();
    auto literal = std::make_unique<ConversionBuffers>();
    std::map<PaletteMatcher::Method, int> methods;
    for (int trial = 0; trial < 600; ++trial) {
        Int count = 0;
        auto palette = RandomPalette(rnd, count);
        const ConversionSettings settings = RandomSettings(rnd);
        const Int width = rnd.Between(1, 40);
        const Int height = rnd.Between(1, 30);
        const Picture picture = RandomPicture(rnd, width, height);
        // The same inputs go through both passes; the last argument false selects the fast pass
        // and true the literal one.
        ConvertPicture(picture, width, height, *palette, count, settings, *fast, false);
        ConvertPicture(picture, width, height, *palette, count, settings, *literal, true);
        // Tallies the method the fast pass chose, checked after the loop.
        methods[fast->Workspace.Matcher.ChosenMethod()]++;
        bool same = true;
        // Indices are stored column by column at x * height + y; the loops stop at the first
        // differing pixel, so a trial reports at most one pixel.
        for (Int x = 0; x < width && same; ++x) {
            for (Int y = 0; y < height && same; ++y) {
                const auto i = static_cast<std::size_t>(x * height + y);
                if (fast->Workspace.Indices[i] != literal->Workspace.Indices[i]) {
                    ADD_FAILURE() << "trial " << trial << " pixel " << x << "," << y << ": fast "
                                  << fast->Workspace.Indices[i] << ", literal " << literal->Workspace.Indices[i] << "\n"
                                  << Describe(settings, count);
                    same = false;
                }
            }
        }
        // ASSERT ends the test at the first trial whose final pixels differ.
        ASSERT_EQ(fast->Result.Pixels, literal->Result.Pixels) << "trial " << trial;
    }
    // The trials reach every search method.
    EXPECT_GT(methods[PaletteMatcher::Method::SquaredFloat], 0);
    EXPECT_GT(methods[PaletteMatcher::Method::SquaredInteger], 0);
    EXPECT_GT(methods[PaletteMatcher::Method::PowerTable], 0);
}

TEST_P(DifferentialKernels, SinglePixelsAgreeOverWideChannelRanges) {
    Random rnd(77);
    PaletteMatcher matcher;
    std::map<PaletteMatcher::Method, int> methods;
    for (int trial = 0; trial < 400; ++trial) {
        Int count = 0;
        auto palette = RandomPalette(rnd, count);
        // The count can be cut to 1..24 after the palette is built; rows past the new count stay
        // filled but are outside the searched range.
        if (rnd.Chance(20)) count = rnd.Between(1, 24);  // small palettes: many exact ties
        MatchSettings s;
        // Exponent 2 four times in ten, otherwise 0..26, which covers 0 and odd exponents.
        s.DistanceExponent = rnd.Chance(40) ? 2 : rnd.Between(0, 26);
        s.PenaltyOn = rnd.Chance(40);
        s.PenaltyTolerance = rnd.Between(1, 110);
        s.DominantOn = rnd.Chance(40);
        s.DominantThreshold = rnd.Between(0, 100);
        // One flag per index 0..count, all allowed unless the trial is restricted, when each flag
        // is kept with a chance of 30.
        std::vector<std::uint8_t> allowed(static_cast<std::size_t>(count + 1), 1);
        const bool restricted = rnd.Chance(25);
        if (restricted) {
            for (auto& flag : allowed) flag = rnd.Chance(30) ? 1 : 0;
        }
        // The box that the prepared search covers.
        static const Int spans[] = {255, 300, 2364, 3000, 70000, 600000, Int{1} << 21};
        // For span 300 low falls in -75..0 and high is low + 300, so the box always straddles or
        // starts at 0.
        const Int span = spans[rnd.Between(0, 6)];
        const Int low = -rnd.Between(0, span / 4);
        const Int high = low + span;
        matcher.Prepare(*palette, count, s, restricted ? allowed.data() : nullptr, low, high, 64);
        methods[matcher.ChosenMethod()]++;
        for (int k = 0; k < 40; ++k) {
            Int c[3];
            for (Int& v : c) {
                const Int kind = rnd.Between(0, 9);
                // Channel kinds: one in ten is kMin64, one in ten lies within 2^40 of 0, three in
                // ten lie in -20..280, and the rest lie inside the prepared box, so many pixels
                // fall outside it.
                if (kind == 0) v = kMin64;
                else if (kind == 1) v = rnd.Between(-(Int{1} << 40), Int{1} << 40);
                else if (kind < 5) v = rnd.Between(-20, 280);
                else v = rnd.Between(low, high);
            }
            const Int reference =
                MatchPixelReference(c[0], c[1], c[2], *palette, count, s, restricted ? allowed.data() : nullptr)
                    .BestIndex;
            // Each random pixel must get the reference search's entry.
            ASSERT_EQ(matcher.Match(c[0], c[1], c[2]), reference)
                << "trial " << trial << " pixel " << c[0] << "," << c[1] << "," << c[2] << " p "
                << s.DistanceExponent << " penalty " << s.PenaltyOn << "/" << s.PenaltyTolerance << " dominant "
                << s.DominantOn << "/" << s.DominantThreshold << " N " << count;
            // Asked again, the remembered answer is the same.
            ASSERT_EQ(matcher.Match(c[0], c[1], c[2]), reference);
        }
    }
    EXPECT_GT(methods[PaletteMatcher::Method::SquaredFloat], 0);
    EXPECT_GT(methods[PaletteMatcher::Method::SquaredInteger], 0);
    EXPECT_GT(methods[PaletteMatcher::Method::PowerTable], 0);
    // Only this test also requires the Literal method to have been chosen at least once.
    EXPECT_GT(methods[PaletteMatcher::Method::Literal], 0);
}

TEST(Differential, PrepassMemoryAgreesWithThePlainPass) {
    Random rnd(5);
    auto fast = MakePlanes();
    auto plain = MakePlanes();
    PrepassMemo memo;  // one memory for every trial, as the program keeps it between passes
    for (int trial = 0; trial < 60; ++trial) {
        PrepassSettings s;
        // Each trial draws its own settings while the memory object carries over between trials.
        s.LightOffset = rnd.Between(-15, 26);
        s.DarkStep = rnd.Between(1, 12);
        s.ProximityDivisor = rnd.Between(1, 8);
        s.ProximityOn = rnd.Chance(40);
        s.DarkDifferenceOn = rnd.Chance(40);
        s.PixelColorMode = static_cast<int>(rnd.Between(1, 4));
        const Int width = rnd.Between(1, 40);
        const Int height = rnd.Between(1, 30);
        const Picture picture = RandomPicture(rnd, width, height);
        // Only the fast pass receives the memory; the reference pass starts from its input alone.
        PreprocessPicture(picture, width, height, s, *fast, memo);
        PreprocessPictureReference(picture, width, height, s, *plain);
        for (Int x = 0; x < width; ++x) {
            const auto xi = static_cast<std::size_t>(x);
            for (Int y = 0; y < height; ++y) {
                const auto yi = static_cast<std::size_t>(y);
                // Only the picture's width by height area is compared; plane cells outside it are
                // not checked.
                ASSERT_EQ(fast->Red[xi][yi], plain->Red[xi][yi]) << trial;
                ASSERT_EQ(fast->Green[xi][yi], plain->Green[xi][yi]) << trial;
                ASSERT_EQ(fast->Blue[xi][yi], plain->Blue[xi][yi]) << trial;
            }
        }
    }
}

// A larger photo-like picture (smooth gradients with noise: thousands of distinct values, most
// seen a few times) against the lattice, as a conversion meets it.
TEST_P(DifferentialKernels, PhotoLikePictureAgainstTheLatticeAgrees) {
    const Int width = 96, height = 72;
    Picture picture = MakePicture(width, height);
    std::mt19937 noise(3);
    for (Int y = 0; y < height; ++y) {
        for (Int x = 0; x < width; ++x) {
            // Noise from -5 to 5 from a fixed seed, so the picture is the same on every run.
            const Int n = static_cast<Int>(noise() % 11) - 5;
            // Each channel is clamped to 0..255; at x = 10, y = 20, n = 0 the pixel is (60, 160,
            // 80).
            picture.At(x, y) = PackColor(std::clamp<Int>(40 + 2 * x + n, 0, 255),
                                         std::clamp<Int>(200 - 2 * y + n, 0, 255),
                                         std::clamp<Int>(90 + x - y + 2 * n, 0, 255));
        }
    }
    auto palette = MakeLatticePalette();
    // Default-constructed settings.
    ConversionSettings startup;
    ConversionSettings allOn;
    // Every level set to 40 and the trailing flag true.
    allOn.Levels = {40, 40, 40, 40, 40, 40, 40, 40, true};
    allOn.DitheringOn = allOn.DarkDifferenceOn = allOn.PenaltySaturationOn = allOn.ProximityOn = true;
    allOn.DominantColorBox = true;
    ConversionSettings evenOn = allOn;
    // Identical to allOn except for the equivalents level.
    evenOn.Levels.RgbEquivalents = 50;
    ConversionSettings dominantOnly;
    dominantOnly.DominantColorBox = true;
    dominantOnly.Levels.DominantColor = 20;
    auto fast = std::make_unique<ConversionBuffers>();
    auto literal = std::make_unique<ConversionBuffers>();
    // The four settings run in turn through the same two buffer sets.
    for (const ConversionSettings* s : {&startup, &allOn, &evenOn, &dominantOnly}) {
        ConvertPicture(picture, width, height, *palette, 512, *s, *fast, false);
        ConvertPicture(picture, width, height, *palette, 512, *s, *literal, true);
        // EXPECT instead of ASSERT, so every settings case is still run after a difference.
        EXPECT_EQ(fast->Workspace.Indices, literal->Workspace.Indices) << Describe(*s, 512);
    }
}
