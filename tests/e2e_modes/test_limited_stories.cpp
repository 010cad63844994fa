// Limited-colour video modes as the user meets them: pick the mode in " Convert to... ",
// start the conversion, look at the marked strip and the title, save the picture.
#include "e2e_modes/mode_story.h"

namespace mode_story {
namespace {

using LimitedStory = ModeStory;

// The groups of the Atari ST picture: 25 lattice colours, 1200 pixels. Entries 450 and 350
// share a count inside the first 16 places; entries 165 and 330 share the count at places
// 16 and 17, so only the higher-numbered one, 330, is kept.
std::vector<Group> AtariGroups() {
    const std::vector<std::pair<Int, Int>> entryCounts = {
        {449, 120}, {57, 110}, {8, 100}, {1, 90},  {512, 80}, {100, 70}, {200, 65}, {300, 60}, {400, 55},
        {150, 50},  {250, 45}, {350, 40}, {450, 40}, {33, 35}, {66, 30},  {165, 25}, {330, 25}, {99, 20},
        {132, 20},  {198, 20}, {231, 20}, {264, 20}, {297, 20}, {363, 20}, {20, 20},
    };
    std::vector<Group> groups;
    for (const auto& [entry, count] : entryCounts) groups.push_back({LatticeColour(entry), count});
    return groups;
}

TEST_F(LimitedStory, AtariStLowKeepsTheSixteenMostUsedLatticeColours) {
    const Picture picture = ScatteredGroups(40, 30, AtariGroups(), 8, 4);
    LoadPicture(picture);

    const std::int64_t item = ItemNamed("Atari ST Low (16/512)", "Atari ST...");
    EXPECT_EQ(item, 4);
    Choose(item);
    EXPECT_TRUE(driver::MenuItemChecked(item));
    Choose(ItemNamed("Start Conversion ", " Conversion "));

    EXPECT_EQ(LastEngineRun(), PaletteEngine::Limited16);
    EXPECT_EQ(Title(), "Conversion completed to Atari ST (Low)");
    EXPECT_EQ(State.ConvertedPresent, 1);

    // Expected: usage over all 512 lattice entries with the literal search, the 16 most used
    // entries, then the literal search over those 16 only.
    const auto lattice = MakeRows(LatticeColours());
    const std::vector<Int> counts = CountUsage(picture, *lattice, 512, StartupSearch());
    ASSERT_EQ(counts[165], counts[330]) << "the picture is meant to tie entries 165 and 330";
    ASSERT_EQ(counts[350], counts[450]);
    const std::vector<Int> chosen = MostUsedEntries(counts, 16);
    const std::set<Int> chosenSet(chosen.begin(), chosen.end());
    ASSERT_EQ(chosenSet.size(), 16u);
    EXPECT_TRUE(chosenSet.count(330));
    EXPECT_FALSE(chosenSet.count(165));
    EXPECT_TRUE(chosenSet.count(350) && chosenSet.count(450));

    // The marked strip: all 512 entries, 2 by 23 side by side, the chosen ones 4 pixels lower.
    for (Int j = 1; j <= 512; ++j) {
        const driver::ControlInfo swatch = driver::Control(4002 + j);
        ASSERT_EQ(swatch.Kind, driver::ControlKind::ImageView) << "entry " << j;
        EXPECT_FALSE(swatch.Hidden) << "entry " << j;
        EXPECT_EQ(swatch.X, 2 * (j - 1)) << "entry " << j;
        EXPECT_EQ(swatch.Y, chosenSet.count(j) ? 464 : 460) << "entry " << j;
        EXPECT_EQ(swatch.Width, 2);
        EXPECT_EQ(swatch.Height, 23);
    }

    const std::vector<std::uint8_t> allowed = Flags(chosen, 512);
    Picture expected = picture;
    std::set<std::uint32_t> chosenColours;
    for (const Int e : chosen) {
        const Rgb c = LatticeColour(e);
        chosenColours.insert(PackColor(c.Red, c.Green, c.Blue));
    }
    for (std::uint32_t& px : expected.Pixels) {
        const Int entry = LiteralMatch(Unpack(px), *lattice, 512, StartupSearch(), allowed.data());
        ASSERT_TRUE(chosenSet.count(entry)) << "every pixel of this picture finds a chosen entry";
        const Rgb c = LatticeColour(entry);
        px = PackColor(c.Red, c.Green, c.Blue);
    }

    const Picture saved = ReadSavedPng(SaveConverted("atari-st-low.png"));
    ExpectSamePixels(saved, expected);
    for (const std::uint32_t px : saved.Pixels) {
        ASSERT_TRUE(chosenColours.count(px)) << "saved colour " << Unpack(px) << " is not a chosen entry";
    }

    // The palette stays the whole lattice: Save Current Palette writes all 512 entries.
    EXPECT_EQ(ReadText(SavePalette("atari-st-low.txt")), PaletteText(LatticeColours()));
}

TEST_F(LimitedStory, AmstradCpcMode2KeepsBothColoursOfATwoColourPicture) {
    // Two colours, 600 pixels each: the two entries tie for the first place, and both are
    // kept, each pixel keeping its own nearest entry.
    const Rgb left{120, 10, 130};     // nearest entry 5 (126, 4, 124)
    const Rgb right{140, 250, 130};   // nearest entry 23 (136, 254, 137)
    Picture picture;
    picture.Width = 40;
    picture.Height = 30;
    for (Int y = 0; y < 30; ++y) {
        for (Int x = 0; x < 40; ++x) {
            const Rgb& c = x < 20 ? left : right;
            picture.Pixels.push_back(PackColor(c.Red, c.Green, c.Blue));
        }
    }
    LoadPicture(picture);

    const std::int64_t item = ItemNamed("Amstrad CPC Mode 2 (2/27)", "Amstrad CPC...");
    EXPECT_EQ(item, 244);
    Choose(item);
    // This time with the "START CONVERSION" button.
    ASSERT_EQ(driver::Control(9999).Text, "START CONVERSION");
    driver::ClickControl(9999);
    RunPasses();

    EXPECT_EQ(LastEngineRun(), PaletteEngine::Limited2);
    EXPECT_EQ(Title(), "Conversion completed to Amstrad CPC Mode 2");
    EXPECT_EQ(State.DominantIndex[1], 23);
    EXPECT_EQ(State.DominantIndex[2], 5);

    // The four-place strip on 27 entries: unbordered 32 by 22 views 38 pixels apart; the two
    // kept entries lowered.
    for (Int j = 1; j <= 27; ++j) {
        const driver::ControlInfo swatch = driver::Control(4002 + j);
        ASSERT_EQ(swatch.Kind, driver::ControlKind::ImageView) << "entry " << j;
        EXPECT_FALSE(swatch.Hidden);
        EXPECT_FALSE(swatch.Sunken);
        EXPECT_EQ(swatch.X, 38 * (j - 1));
        EXPECT_EQ(swatch.Y, (j == 5 || j == 23) ? 464 : 460) << "entry " << j;
        EXPECT_EQ(swatch.Width, 32);
        EXPECT_EQ(swatch.Height, 22);
    }

    Picture expected = picture;
    for (Int y = 0; y < 30; ++y) {
        for (Int x = 0; x < 40; ++x) expected.At(x, y) = x < 20 ? PackColor(126, 4, 124) : PackColor(136, 254, 137);
    }
    ExpectSamePixels(ReadSavedPng(SaveConverted("cpc-mode-2.png")), expected);

    // The saved palette is the whole machine palette, not the two kept entries.
    const std::string text = ReadText(SavePalette("cpc-mode-2.txt"));
    EXPECT_EQ(text.substr(0, 6), "27\r\n\r\n");
}

}  // namespace
}  // namespace mode_story
