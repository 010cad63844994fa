// The limited-colour conversions end to end, through the palette items and the window layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "app/dispatch.h"
#include "state/state.h"
#include "engine/matching.h"
#include "app/conversion_window.h"
#include "limited/limited.h"
#include "limited/ranking.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "support/test_driver.h"

namespace {

using Colour = std::tuple<Int, Int, Int>;

// SetUp resets the state to start-up values, releases the platform model and creates the 1027x515
// main window that the title and strip checks read.
class LimitedConversion : public ::testing::Test {
protected:
    void SetUp() override {
        ZeroProgramState();
        SetStartupValues();
        ReleasePlatform();
        CreateWindowFrame(ids::kMainWindow, 0, 0, 1027, 515, "Mosswick", 0);
    }

    // Sets the source image and makes the working size equal to the file size.
    void LoadPicture(const Picture& picture) {
        SetImage(kSourceImage, picture);
        State.FileWidth = picture.Width;
        State.FileHeight = picture.Height;
        State.WorkingWidth = picture.Width;
        State.WorkingHeight = picture.Height;
        State.LastFilePath = "/pictures/test.png";
        State.ImageLoaded = 1;
    }

    // The fixed seed makes each picture repeatable, and the limited tests seed it with the item
    // number.
    static Picture RandomPicture(Int width, Int height, unsigned seed) {
        Picture p;
        p.Width = width;
        p.Height = height;
        p.Pixels.resize(static_cast<std::size_t>(width * height));
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> channel(0, 255);
        for (auto& px : p.Pixels) px = PackColor(channel(rng), channel(rng), channel(rng));
        return p;
    }

    // i is 1-based. The colour sits in columns 1..3 of the row, and column 0 is not read.
    static Colour Entry(Int i) {
        const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
        return {row[1], row[2], row[3]};
    }
    // Reads the converted colour at (x, y) from the output planes.
    static Colour Output(Int x, Int y) {
        const auto xi = static_cast<std::size_t>(x), yi = static_cast<std::size_t>(y);
        return {State.OutputPlanes.Red[xi][yi], State.OutputPlanes.Green[xi][yi], State.OutputPlanes.Blue[xi][yi]};
    }

    // The whole conversion after the first pass, worked out with the literal search: the
    // counts, the ranking and the restricted matching, compared with what the engine left.
    static void ExpectLiteralResult(Int k) {
        // The planes and match settings are taken from the current state, not recomputed, so the
        // reference search starts from the same values the engine matched.
        const Int width = State.WorkingWidth, height = State.WorkingHeight, n = State.PaletteCount;
        const PlaneSet& source = MatchSourcePlanes();
        const engine::MatchSettings settings = CurrentMatchSettings();
        auto swapped = [&](Int x, Int y, Int& r, Int& g, Int& b) {
            const auto xi = static_cast<std::size_t>(x), yi = static_cast<std::size_t>(y);
            engine::SwapChannels(State.SwapMode, source.Red[xi][yi], source.Green[xi][yi], source.Blue[xi][yi], r, g, b);
        };
        // counts[j - 1] holds entry j. A BestIndex of 0 is never counted.
        std::vector<Int> counts(static_cast<std::size_t>(n), 0);
        for (Int x = 0; x < width; ++x) {
            for (Int y = 0; y < height; ++y) {
                Int r, g, b;
                swapped(x, y, r, g, b);
                const Int best = engine::MatchPixelReference(r, g, b, State.PaletteTable, n, settings).BestIndex;
                if (best > 0) ++counts[static_cast<std::size_t>(best - 1)];
            }
        }
        // UsageCount is 1-based, hence the shifted index into counts.
        for (Int j = 1; j <= n; ++j) ASSERT_EQ(State.UsageCount[static_cast<std::size_t>(j)], counts[static_cast<std::size_t>(j - 1)]) << j;
        const EntryRanking ranking = RankEntriesByUsage(counts, k);
        // Places 1..k must equal the ranking, and every place from k + 1 to 256 must be 0. Places
        // left over from a larger earlier run therefore fail here.
        for (Int r = 1; r <= k; ++r) ASSERT_EQ(State.DominantIndex[static_cast<std::size_t>(r)], ranking.Places[static_cast<std::size_t>(r - 1)]) << r;
        for (Int r = k + 1; r <= 256; ++r) ASSERT_EQ(State.DominantIndex[static_cast<std::size_t>(r)], 0) << r;

        // The second pass repeats the search, restricted to the chosen entries. Each output pixel
        // must be exactly the colour of the entry it found.
        const std::vector<std::uint8_t> allowed = ChosenEntryFlags(ranking.Places, n);
        for (Int x = 0; x < width; ++x) {
            for (Int y = 0; y < height; ++y) {
                Int r, g, b;
                swapped(x, y, r, g, b);
                const Int best =
                    engine::MatchPixelReference(r, g, b, State.PaletteTable, n, settings, allowed.data()).BestIndex;
                ASSERT_EQ(Output(x, y), Entry(best)) << x << "," << y;
            }
        }
    }
};

// A picture of two palette colours in equal numbers keeps both colours in the two-colour mode.
TEST_F(LimitedConversion, TwoColourPictureInTheTwoColourModeKeepsBothColours) {
    // CpcMode 2 builds the 27-entry palette. Entries 5 and 14 are two different colours, and a
    // 20x10 checkerboard of them gives 100 pixels each.
    State.CpcMode = 2;
    BuildAmstradCpcPalette();
    const Colour a = Entry(5), b = Entry(14);
    ASSERT_NE(a, b);
    Picture picture;
    picture.Width = 20;
    picture.Height = 10;
    for (Int y = 0; y < 10; ++y) {
        for (Int x = 0; x < 20; ++x) {
            const Colour& c = ((x + y) % 2 == 0) ? a : b;
            picture.Pixels.push_back(PackColor(std::get<0>(c), std::get<1>(c), std::get<2>(c)));
        }
    }
    LoadPicture(picture);
    const PaletteRows before = State.PaletteTable;

    // Item 244 is the two-colour member, so K = 2 and places 3 and 4 stay 0. At equal counts,
    // entry 14 is expected to rank above entry 5.
    RunPaletteItem(244);

    EXPECT_EQ(State.DominantIndex[1], 14);
    EXPECT_EQ(State.DominantIndex[2], 5);
    EXPECT_EQ(State.DominantIndex[3], 0);
    EXPECT_EQ(State.DominantIndex[4], 0);
    EXPECT_EQ(State.UsageCount[5], 100);
    EXPECT_EQ(State.UsageCount[14], 100);
    // The converted picture is the source itself.
    const Picture* converted = GetNativeImageHandle(kConvertedImage);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->Pixels, picture.Pixels);
    // The palette stays the whole 27-entry palette.
    EXPECT_EQ(State.PaletteCount, 27);
    EXPECT_EQ(State.PaletteTable, before);
    EXPECT_EQ(State.PaletteTitle, "Amstrad CPC Mode 2");
    EXPECT_EQ(driver::WindowTitle(ids::kMainWindow), "Conversion completed to Amstrad CPC Mode 2");
    EXPECT_EQ(State.ConvertedPresent, 1);
    EXPECT_EQ(State.PalettePresent, 1);
    // The marked strip: 27 unbordered swatches, the two chosen ones 4 pixels lower.
    for (Int j = 1; j <= 27; ++j) {
        // Swatch j is view 4002 + j at x 38 * (j - 1). The chosen swatches sit at y 464 and the
        // others at 460.
        const driver::ControlInfo view = driver::Control(4002 + j);
        ASSERT_EQ(view.Kind, driver::ControlKind::ImageView) << j;
        EXPECT_FALSE(view.Hidden);
        EXPECT_FALSE(view.Sunken);
        EXPECT_EQ(view.X, 38 * (j - 1));
        EXPECT_EQ(view.Y, (j == 5 || j == 14) ? 464 : 460) << j;
        EXPECT_EQ(view.Width, 32);
        EXPECT_EQ(view.Height, 22);
    }
    // View 4030, one past the 27th swatch, must either not exist or be hidden.
    EXPECT_TRUE(driver::Control(4002 + 28).Kind == driver::ControlKind::None || driver::Control(4002 + 28).Hidden);
}

// Item is the palette item run, K the number of chosen entries, N the palette size, and LoweredY
// the y of a chosen swatch.
struct MemberCase {
    Int Item;
    Int K;
    Int N;
    Int LoweredY;  // y of a chosen swatch in this member's strip
};

class LimitedMembers : public LimitedConversion, public ::testing::WithParamInterface<MemberCase> {};

// Every member, on the plain and the Dithering path and under the matching variants: the
// counts, the places and every output pixel are those of the literal search.
TEST_P(LimitedMembers, ResultIsTheLiteralSearchOverTheChosenEntries) {
    const MemberCase& c = GetParam();
    // Seeding with the item number gives each member its own picture.
    LoadPicture(RandomPicture(23, 17, static_cast<unsigned>(c.Item)));
    struct Variant {
        Byte Dithering, Penalty, DominantBox, Swap;
        Int Contrast;
    };
    // The five variants run back to back on the same state. Each run must therefore replace what
    // the previous one left, which the zero places beyond K and the strip checks also catch.
    for (const Variant v : {Variant{0, 0, 0, 1, 38}, Variant{1, 0, 0, 1, 38}, Variant{0, 1, 0, 3, 60},
                            Variant{0, 0, 1, 1, 38}, Variant{1, 1, 1, 5, 77}}) {
        SCOPED_TRACE(::testing::Message() << "dithering " << int(v.Dithering) << " penalty " << int(v.Penalty)
                                          << " dominant " << int(v.DominantBox));
        State.DitheringOn = v.Dithering;
        State.PenaltySaturationOn = v.Penalty;
        // The levels stay fixed at 30 and 20. The variants change only whether penalty and the
        // dominant box are on.
        State.PenaltySaturationLevel = 30;
        State.DominantColorBox = v.DominantBox;
        State.DominantColorLevel = 20;
        State.SwapMode = v.Swap;
        State.ContrastLevel = v.Contrast;
        RunPaletteItem(c.Item);
        ASSERT_EQ(State.PaletteCount, c.N);
        ExpectLiteralResult(c.K);
        // Every place holds a different entry (N is at least K for every item).
        std::set<Int> places;
        for (Int r = 1; r <= c.K; ++r) places.insert(State.DominantIndex[static_cast<std::size_t>(r)]);
        EXPECT_EQ(static_cast<Int>(places.size()), c.K);
        // The strip shows all N entries with exactly the K chosen ones lowered.
        Int lowered = 0;
        for (Int j = 1; j <= c.N; ++j) {
            const driver::ControlInfo view = driver::Control(4002 + j);
            ASSERT_FALSE(view.Hidden) << j;
            const bool chosen = places.count(j) != 0;
            EXPECT_EQ(view.Y, chosen ? c.LoweredY : 460) << j;
            lowered += view.Y == c.LoweredY ? 1 : 0;
        }
        EXPECT_EQ(lowered, c.K);
        EXPECT_EQ(State.ConvertedPresent, 1);
    }
}

// K ranges from 2 to 256. At 256 no place is left over for ExpectLiteralResult's zero check.
INSTANTIATE_TEST_SUITE_P(Items, LimitedMembers,
                         ::testing::Values(MemberCase{244, 2, 27, 464},    // Amstrad CPC Mode 2
                                           MemberCase{201, 4, 128, 464},   // Sam Coupé Mode 3
                                           MemberCase{84, 16, 64, 464},    // IBM EGA
                                           MemberCase{15, 64, 512, 464},   // Amiga 500 ECS
                                           MemberCase{232, 256, 512, 464}  // Amiga 1200 AGA
                                           ),
                         [](const ::testing::TestParamInfo<MemberCase>& test) {
                             return "Item" + std::to_string(test.param.Item);
                         });

// The 512-swatch strip uses views 4003..4514. The 27-swatch strip then uses 4003..4029 and must
// hide every view from 4030 to 4514.
TEST_F(LimitedConversion, ShorterMarkedStripLeavesTheLongerOnesViewsHidden) {
    LoadPicture(RandomPicture(16, 8, 3));
    RunPaletteItem(232);  // 512 swatches
    ASSERT_FALSE(driver::Control(4514).Hidden);
    RunPaletteItem(244);  // 27 swatches
    for (Int id = 4003; id <= 4029; ++id) EXPECT_FALSE(driver::Control(id).Hidden) << id;
    for (Int id = 4030; id <= 4514; ++id) ASSERT_TRUE(driver::Control(id).Hidden) << id;
}

// Item 4 runs twice on the same picture. The pixels, places and titles must not depend on the
// first run.
TEST_F(LimitedConversion, ConvertingTwiceGivesTheSamePicture) {
    LoadPicture(RandomPicture(31, 9, 5));
    RunPaletteItem(4);
    const Picture first = *GetNativeImageHandle(kConvertedImage);
    const auto places = State.DominantIndex;
    RunPaletteItem(4);
    EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->Pixels, first.Pixels);
    EXPECT_EQ(State.DominantIndex, places);
    EXPECT_EQ(State.PaletteTitle, "Atari ST (Low)");
    EXPECT_EQ(driver::WindowTitle(ids::kMainWindow), "Conversion completed to Atari ST (Low)");
}

// A one-pixel-wide picture through item 202, whose four places are checked by the literal search.
TEST_F(LimitedConversion, OneColumnPictureCompletes) {
    LoadPicture(RandomPicture(1, 12, 9));
    RunPaletteItem(202);
    EXPECT_EQ(State.ConvertedPresent, 1);
    ExpectLiteralResult(4);
}

}  // namespace
