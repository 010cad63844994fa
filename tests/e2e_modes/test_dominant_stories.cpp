// The " Analysis " menu as the user meets it: the picture's dominant colours found among the
// 512 lattice colours, saved as a palette, or used to convert the picture.
#include "e2e_modes/mode_story.h"

namespace mode_story {
namespace {

using DominantStory = ModeStory;

// The analysis at the start-up settings, worked out from the picture: usage over the lattice
// with the Dominant Color filter, the K most used entries, their colours in entry order.
std::vector<Rgb> ExpectedDominantPalette(const Picture& picture, Int k) {
    const auto lattice = MakeRows(LatticeColours());
    std::vector<Int> chosen = MostUsedEntries(CountUsage(picture, *lattice, 512, AnalysisSearch()), k);
    std::sort(chosen.begin(), chosen.end());
    std::vector<Rgb> colours;
    for (const Int e : chosen) colours.push_back(LatticeColour(e));
    return colours;
}

std::vector<Group> AnalysisGroups() {
    // 22 colours around lattice points and off them; counts with ties inside the first 16
    // places and across places 16 and 17.
    const std::vector<std::pair<Rgb, Int>> colourCounts = {
        {{250, 10, 10}, 155}, {{10, 250, 10}, 100}, {{10, 10, 250}, 95}, {{128, 128, 128}, 90},
        {{240, 240, 20}, 80}, {{20, 240, 240}, 75},  {{240, 20, 240}, 70}, {{60, 30, 10}, 65},
        {{100, 160, 200}, 60}, {{200, 160, 100}, 55}, {{160, 100, 200}, 55}, {{30, 90, 60}, 50},
        {{220, 220, 220}, 45}, {{40, 40, 40}, 40},   {{180, 60, 90}, 35},  {{90, 180, 60}, 30},
        {{60, 90, 180}, 30},  {{150, 150, 50}, 20},  {{50, 150, 150}, 20}, {{150, 50, 150}, 15},
        {{110, 70, 30}, 10},  {{30, 70, 110}, 5},
    };
    std::vector<Group> groups;
    for (const auto& [colour, count] : colourCounts) groups.push_back({colour, count});
    return groups;
}

TEST_F(DominantStory, AnalysisOnlyInstallsTheSixteenDominantColoursForSaving) {
    const Picture picture = ScatteredGroups(40, 30, AnalysisGroups(), 6, 1000);
    LoadPicture(picture);
    // A palette item chosen before the analysis stays the checked one.
    const std::int64_t atari = ItemNamed("Atari ST Low (16/512)", "Atari ST...");
    Choose(atari);

    const std::int64_t item = ItemNamed("16 dominant colors ", "Start Analysis Only ");
    EXPECT_EQ(item, 1000);
    Choose(item);

    EXPECT_EQ(Title(), "Analysis completed");
    EXPECT_EQ(State.ConvertedPresent, 0);
    EXPECT_FALSE(ImageExists(2)) << "no converted picture";
    EXPECT_EQ(driver::Control(2).Kind, driver::ControlKind::None) << "no converted view";
    EXPECT_TRUE(driver::MenuItemGreyed(ItemNamed("Save Converted Image ", " File ")));
    EXPECT_EQ(State.PalettePresent, 1);
    EXPECT_EQ(State.PaletteTitle, "Dominant Colors");
    EXPECT_NE(driver::Control(198).Text.find("Dominant Colors"), std::string::npos);
    std::vector<std::int64_t> checked;
    for (const PaletteItem& p : PaletteItems()) {
        if (driver::MenuItemChecked(p.Id)) checked.push_back(p.Id);
    }
    EXPECT_EQ(checked, std::vector<std::int64_t>{atari});

    const std::vector<Rgb> expected = ExpectedDominantPalette(picture, 16);
    ASSERT_EQ(expected.size(), 16u);
    ASSERT_EQ(State.PaletteCount, 16);

    // The strip shows the 16 colours, sunken 60 by 22 swatches 64 pixels apart.
    for (Int j = 1; j <= 16; ++j) {
        const driver::ControlInfo swatch = driver::Control(4002 + j);
        ASSERT_EQ(swatch.Kind, driver::ControlKind::ImageView);
        EXPECT_FALSE(swatch.Hidden);
        EXPECT_EQ(swatch.X, 64 * (j - 1));
        EXPECT_EQ(swatch.Y, 460);
        const Picture* image = GetNativeImageHandle(swatch.ImageId);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Unpack(image->At(0, 0)), expected[static_cast<std::size_t>(j - 1)]) << "swatch " << j;
    }
    EXPECT_TRUE(driver::Control(4019).Kind == driver::ControlKind::None || driver::Control(4019).Hidden);

    EXPECT_EQ(ReadText(SavePalette("dominant-16.txt")), PaletteText(expected));

    // The next Start Conversion builds the checked item's palette again.
    Choose(ItemNamed("Start Conversion ", " Conversion "));
    EXPECT_EQ(Title(), "Conversion completed to Atari ST (Low)");
    EXPECT_EQ(State.PaletteCount, 512);
}

TEST_F(DominantStory, ConversionToSixtyFourDominantColours) {
    // Random colours: hundreds of lattice entries share small counts, so the ties decide
    // which 64 are kept.
    Picture picture;
    picture.Width = 40;
    picture.Height = 30;
    std::uint32_t state = 1005;
    for (Int i = 0; i < 40 * 30; ++i) {
        state = state * 1664525u + 1013904223u;
        picture.Pixels.push_back(state >> 8 & 0xFFFFFFu);
    }
    LoadPicture(picture);

    const std::int64_t item = ItemNamed("64 dominant colors ", "Start Conversion to Dominant Colors ");
    EXPECT_EQ(item, 1005);
    Choose(item);

    EXPECT_EQ(Title(), "Conversion completed to Dominant Colors");
    EXPECT_EQ(State.ConvertedPresent, 1);
    EXPECT_EQ(State.DominantCount, 64);

    const std::vector<Rgb> palette = ExpectedDominantPalette(picture, 64);
    ASSERT_EQ(palette.size(), 64u);
    ASSERT_EQ(State.PaletteCount, 64);
    for (Int i = 1; i <= 64; ++i) {
        const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
        EXPECT_EQ((Rgb{row[1], row[2], row[3]}), palette[static_cast<std::size_t>(i - 1)]) << "entry " << i;
    }

    // The conversion itself: the literal search over the 64 colours at the start-up settings
    // (the Dominant Color box is off, so no filter).
    const auto rows = MakeRows(palette);
    Picture expected = picture;
    std::set<std::uint32_t> paletteColours;
    for (const Rgb& c : palette) paletteColours.insert(PackColor(c.Red, c.Green, c.Blue));
    for (std::uint32_t& px : expected.Pixels) {
        const Int entry = LiteralMatch(Unpack(px), *rows, 64, StartupSearch());
        ASSERT_GE(entry, 1);
        const Rgb& c = palette[static_cast<std::size_t>(entry - 1)];
        px = PackColor(c.Red, c.Green, c.Blue);
    }
    const Picture saved = ReadSavedPng(SaveConverted("dominant-64.png"));
    ExpectSamePixels(saved, expected);
    for (const std::uint32_t px : saved.Pixels) {
        ASSERT_TRUE(paletteColours.count(px)) << "saved colour " << Unpack(px) << " is not in the palette";
    }
    EXPECT_EQ(ReadText(SavePalette("dominant-64.txt")), PaletteText(palette));
}

}  // namespace
}  // namespace mode_story
