// The dominant-colour analysis and conversion end to end, through the Analysis items.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "app/ids.h"
#include "app/dispatch.h"
#include "state/state.h"
#include "dominant/dominant.h"
#include "app/conversion_window.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "support/test_driver.h"

using namespace ids;

namespace {

using Colour = std::tuple<Int, Int, Int>;

// Entry i maps to an 8x8x8 grid with n = i - 1: red from (n / 8) % 8, green from n / 64 and blue
// from n % 8. Each step k gives 255 * k / 7, truncated. For example, entry 57 (n = 56) is (255, 0,
// 0), entry 8 (n = 7) is (0, 0, 255) and entry 73 (n = 72) is (36, 36, 0).
Colour Lattice(Int i) {
    const Int n = i - 1;
    auto level = [](Int k) { return 255 * k / 7; };
    return {level((n / 8) % 8), level(n / 64), level(n % 8)};
}

// SetUp loads a 4x3 picture whose pixels are pushed row by row. It sets every size field to 4x3
// without building a palette.
class DominantAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        ZeroProgramState();
        SetStartupValues();
        ReleasePlatform();
        CreateWindowFrame(kMainWindow, 0, 0, 1027, 515, "Mosswick", 0);
        // 4 by 3: six pixels of entry 57 (red), four of entry 8 (blue), two of entry 73.
        const std::vector<Colour> pixels{
            {255, 0, 0}, {255, 0, 0}, {0, 0, 255}, {36, 36, 0},   //
            {255, 0, 0}, {0, 0, 255}, {255, 0, 0}, {0, 0, 255},   //
            {36, 36, 0}, {255, 0, 0}, {0, 0, 255}, {255, 0, 0},   //
        };
        picture_.Width = 4;
        picture_.Height = 3;
        for (const Colour& c : pixels) picture_.Pixels.push_back(PackColor(std::get<0>(c), std::get<1>(c), std::get<2>(c)));
        SetImage(kSourceImage, picture_);
        State.FileWidth = 4;
        State.FileHeight = 3;
        State.WorkingWidth = 4;
        State.WorkingHeight = 3;
        State.ImageLoaded = 1;
    }
    static Colour Entry(Int i) {
        const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
        return {row[1], row[2], row[3]};
    }
    // Entries expected at places 1..16 for the picture: the three used ones by count, then the
    // unused entries from the highest number down.
    static std::vector<Int> ExpectedPlaces(Int k) {
        // The three used entries ranked by count, then the unused entries from 512 downward,
        // skipping those three. For k = 16 the list is 57, 8, 73, then 512 down to 500.
        std::vector<Int> places{57, 8, 73};
        for (Int e = 512; static_cast<Int>(places.size()) < k; --e) {
            if (e != 57 && e != 8 && e != 73) places.push_back(e);
        }
        return places;
    }
    Picture picture_;
};

TEST_F(DominantAnalysis, HandCountedUsageRankingAndInstalledPalette) {
    RunAnalysisItem(1000);  // 16 dominant colours, analysis only

    EXPECT_EQ(State.UsageCount[57], 6);
    EXPECT_EQ(State.UsageCount[8], 4);
    EXPECT_EQ(State.UsageCount[73], 2);
    Int total = 0;
    // A total of 12 shows that every pixel was counted exactly once.
    for (Int e = 1; e <= 512; ++e) total += State.UsageCount[static_cast<std::size_t>(e)];
    EXPECT_EQ(total, 12);
    const std::vector<Int> places = ExpectedPlaces(16);
    for (Int r = 1; r <= 16; ++r) EXPECT_EQ(State.DominantIndex[static_cast<std::size_t>(r)], places[static_cast<std::size_t>(r - 1)]) << r;
    // SortedCount follows place order. Place 4 and later hold unused entries, so their counts are
    // 0.
    EXPECT_EQ(State.SortedCount[1], 6);
    EXPECT_EQ(State.SortedCount[2], 4);
    EXPECT_EQ(State.SortedCount[3], 2);
    EXPECT_EQ(State.SortedCount[4], 0);

    // Installed in entry order: 8, 57, 73, then 500..512 less none of them.
    const std::vector<Int> ascending{8, 57, 73, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512};
    EXPECT_EQ(State.PaletteCount, 16);
    for (Int i = 1; i <= 16; ++i) EXPECT_EQ(Entry(i), Lattice(ascending[static_cast<std::size_t>(i - 1)])) << i;
    // Slots beyond the 16 installed entries keep their grid colours.
    for (Int i = 17; i <= 512; ++i) ASSERT_EQ(Entry(i), Lattice(i)) << i;
    EXPECT_EQ(State.PaletteTitle, "Dominant Colors");
    EXPECT_EQ(State.NativeWidth, 1024);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), "Analysis completed");
    EXPECT_EQ(State.PalettePresent, 1);
    EXPECT_EQ(State.ConvertedPresent, 0);
    EXPECT_TRUE(driver::Control(kProgressBar).Hidden);
    EXPECT_EQ(driver::Control(kPaletteField).Text, " To:  Dominant Colors");
    // The strip shows the 16 installed colours.
    for (Int j = 1; j <= 16; ++j) {
        const driver::ControlInfo view = driver::Control(4002 + j);
        EXPECT_EQ(view.Kind, driver::ControlKind::ImageView);
        EXPECT_FALSE(view.Hidden);
        EXPECT_EQ(view.Y, 460);
    }
}

TEST_F(DominantAnalysis, ConversionShowsThePictureInItsOwnColours) {
    // Every pixel colour is itself a grid entry, so the converted picture equals the source
    // exactly.
    RunAnalysisItem(1002);  // 256 dominant colours, with conversion
    EXPECT_EQ(State.PaletteCount, 256);
    const Picture* converted = GetNativeImageHandle(kConvertedImage);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->Pixels, picture_.Pixels);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), "Conversion completed to Dominant Colors");
    EXPECT_EQ(State.ConvertedPresent, 1);
    EXPECT_EQ(State.PalettePresent, 1);
    // 256 different colours of this run's lattice.
    std::set<Colour> colours;
    // 256 distinct colours: the installed entries contain no duplicates.
    for (Int i = 1; i <= 256; ++i) colours.insert(Entry(i));
    EXPECT_EQ(colours.size(), 256u);
}

// Counts and places from a plain run must match those taken with dithering, penalty and pixel
// colour mode 3 switched on.
TEST_F(DominantAnalysis, CountsIgnoreDitheringPenaltyAndPixelColour) {
    RunAnalysisItem(1004);
    const auto plain = State.UsageCount;
    const auto places = State.DominantIndex;
    State.DitheringOn = 1;
    State.PenaltySaturationOn = 1;
    State.PenaltySaturationLevel = 80;
    State.PixelColorMode = 3;
    RunAnalysisItem(1004);
    for (Int e = 1; e <= 512; ++e) EXPECT_EQ(State.UsageCount[static_cast<std::size_t>(e)], plain[static_cast<std::size_t>(e)]) << e;
    EXPECT_EQ(State.DominantIndex, places);
}

TEST_F(DominantAnalysis, SwappedChannelsChangeTheCounts) {
    // Red and blue trade places, so the 6 red pixels count for entry 8 and the 4 blue ones for
    // entry 57.
    State.SwapMode = 3;  // RGB > BGR: red pixels match as blue
    RunAnalysisItem(1000);
    EXPECT_EQ(State.UsageCount[8], 6);
    EXPECT_EQ(State.UsageCount[57], 4);
    EXPECT_EQ(State.DominantIndex[1], 8);
}

TEST_F(DominantAnalysis, RepeatedAnalysisLeavesNothingOfTheEarlierPalette) {
    RunAnalysisItem(1000);
    const PaletteRows first = State.PaletteTable;
    // Another picture: all white. Its 16 colours replace every earlier one.
    Picture white;
    white.Width = 4;
    white.Height = 3;
    // White is entry 512 (n = 511 gives 7, 7, 7). The next place goes to 511, the highest unused
    // entry, and the 16 installed entries are 497..512 in ascending order.
    white.Pixels.assign(12, PackColor(255, 255, 255));
    SetImage(kSourceImage, white);
    RunAnalysisItem(1000);
    EXPECT_EQ(State.DominantIndex[1], 512);
    EXPECT_EQ(State.DominantIndex[2], 511);
    EXPECT_EQ(State.PaletteCount, 16);
    for (Int i = 1; i <= 16; ++i) EXPECT_EQ(Entry(i), Lattice(496 + i)) << i;
    EXPECT_NE(State.PaletteTable, first);
}

}  // namespace
