// The event loop: option groups, palette choice, greying and "Default Settings ".
#include "shell_fixture.h"

namespace {

using driver::ControlKind;

TEST_F(ShellTest, ChoosingAPaletteItemMovesTheOneMark) {
    // The palette items form one radio group across widely spread ids (13, 348, 40). Each choice
    // takes the mark from whichever item held it before.
    Choose(13);
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{13});
    Choose(348);
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{348});
    Choose(40);
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{40});
    // Nothing is built by a choice.
    EXPECT_EQ(State.PaletteCount, 0);
    EXPECT_EQ(State.ConvertedPresent, 0);
}

TEST_F(ShellTest, EveryPaletteItemIsOneRadioGroup) {
    // 221 palette items in all, every one of them in the same group.
    EXPECT_EQ(PaletteItems().size(), 221u);
    State.CustomPaletteLoaded = 1;  // "Custom palette" is greyed until a palette file was read
    // These passes let the loop apply the flag to the menu before any choice is made.
    RunPasses();
    for (const PaletteItem& palette : PaletteItems()) {
        const std::int64_t item = palette.Id;
        driver::ChooseMenuItem(item);
        // A single pass per choice is enough here, because the check is made right after it. The
        // group must still hold exactly one mark after each of the 221 choices.
        RunMainLoopPass();
        ASSERT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{item});
    }
    // UncheckPaletteItems clears the whole group, leaving no item marked.
    UncheckPaletteItems();
    EXPECT_TRUE(CheckedPaletteItems().empty());
}

// Describes a radio group of menu items First..Last and the State byte it sets to item minus
// Offset. Examples: Swap 106 gives 3, Grid 403 gives 3, PixelColor 407 gives 1, Corruption 1010
// gives 2.
struct GroupCase {
    const char* Name;
    std::int64_t First, Last;
    // A pointer to a ProgramState member, so one test body can read any group's byte.
    Byte ProgramState::*Selector;
    std::int64_t Offset;  // selector = item - Offset
};

// Shown by the test runner in place of the raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.Name << ' ' << c.First << ".." << c.Last; }

class OptionGroupTest : public ShellTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(OptionGroupTest, EachItemChecksItselfAloneAndSetsTheSelector) {
    const GroupCase& g = GetParam();
    // Walks from Last down to First, so every choice moves the mark off the item chosen just
    // before it.
    for (std::int64_t item = g.Last; item >= g.First; --item) {
        Choose(item);
        EXPECT_EQ(CheckedAmong(g.First, g.Last), std::vector<std::int64_t>{item}) << item;
        EXPECT_EQ(State.*g.Selector, item - g.Offset) << item;
    }
    // Choosing changes no marker: markers follow the selectors only when drawn.
    EXPECT_EQ(driver::Control(5674).Kind, ControlKind::None);
}

// The offsets differ: Corruption's first item, 1008, stores 0, while the other groups start their
// selectors at 1.
INSTANTIATE_TEST_SUITE_P(Groups, OptionGroupTest,
                         ::testing::Values(GroupCase{"Swap", 104, 109, &ProgramState::SwapMode, 103},
                                           GroupCase{"Grid", 401, 406, &ProgramState::GridMode, 400},
                                           GroupCase{"PixelColor", 407, 410, &ProgramState::PixelColorMode, 406},
                                           GroupCase{"Corruption", 1008, 1012, &ProgramState::CorruptionLevel,
                                                     1008}),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(ShellTest, GridThreeAndMimicTv) {
    Choose(403);
    // Grid items map 401..406 to 1..6, so 406 stores the highest mode, 6.
    EXPECT_EQ(State.GridMode, 3);
    EXPECT_EQ(CheckedAmong(401, 406), std::vector<std::int64_t>{403});
    Choose(406);
    EXPECT_EQ(State.GridMode, 6);
}

TEST_F(ShellTest, AspectRatioItemToggles) {
    // Item 23's mark means the aspect ratio is on. Choosing it sets AspectRatioOff to 1 and clears
    // the mark, and a second choice undoes both.
    Choose(23);
    EXPECT_EQ(State.AspectRatioOff, 1);
    EXPECT_FALSE(driver::MenuItemChecked(23));
    Choose(23);
    EXPECT_EQ(State.AspectRatioOff, 0);
    EXPECT_TRUE(driver::MenuItemChecked(23));
}

TEST_F(ShellTest, ResolutionItemsKeepOneMark) {
    struct Case {
        std::int64_t Item;
        Byte Original;
    };
    // Items 24, 25 and 103 share one mark. Both 25 and 103 set ResolutionOriginal to 1, and only
    // 24 sets it to 0. The sequence revisits 103 and 25 to show that returning to an item still
    // leaves it alone marked.
    for (const Case& c : {Case{25, 1}, Case{103, 1}, Case{24, 0}, Case{103, 1}, Case{25, 1}}) {
        Choose(c.Item);
        EXPECT_EQ(State.ResolutionOriginal, c.Original) << c.Item;
        for (std::int64_t item : {24, 25, 103}) {
            EXPECT_EQ(driver::MenuItemChecked(item), item == c.Item) << c.Item << " " << item;
        }
    }
}

TEST_F(ShellTest, GreyingFollowsThePresenceFlags) {
    RunPasses();
    // At start no presence flag is set, so this list is greyed, while the next list is enabled
    // without any flag.
    for (std::int64_t item : {26, 2, 100, 65, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}) {
        EXPECT_TRUE(driver::MenuItemGreyed(item)) << item;
    }
    for (std::int64_t item : {1, 101, 102, 3, 22, 27, 28}) {
        EXPECT_FALSE(driver::MenuItemGreyed(item)) << item;
    }

    struct Flag {
        Byte ProgramState::*Field;
        std::vector<std::int64_t> Items;
    };
    // Each flag ungreys exactly its own items: ImageLoaded covers nine, each other flag one.
    const Flag flags[] = {
        {&ProgramState::ImageLoaded, {26, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}},
        {&ProgramState::ConvertedPresent, {2}},
        {&ProgramState::PalettePresent, {100}},
        {&ProgramState::CustomPaletteLoaded, {65}},
    };
    // Each flag is set and then cleared, with passes in between. Greying must follow the flags in
    // both directions on every pass, not only at build time.
    for (const Flag& flag : flags) {
        State.*flag.Field = 1;
        RunPasses();
        for (std::int64_t item : flag.Items) EXPECT_FALSE(driver::MenuItemGreyed(item)) << item;
        State.*flag.Field = 0;
        RunPasses();
        for (std::int64_t item : flag.Items) EXPECT_TRUE(driver::MenuItemGreyed(item)) << item;
    }
}

TEST_F(ShellTest, GreyedItemMayStayTheCheckedPalette) {
    // Choosing a greyed item through the driver still moves the palette mark, so greying does not
    // block the radio group.
    Choose(65);
    EXPECT_TRUE(driver::MenuItemGreyed(65));
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{65});
}

TEST_F(ShellTest, ButtonsAndCommandsWithoutPreconditionsChangeNothing) {
    // Both buttons are clicked with nothing loaded. Afterwards no conversion exists, no palette
    // was built, and only window 0 is open.
    driver::ClickControl(9998);
    driver::ClickControl(9999);
    RunPasses();
    EXPECT_EQ(State.ConvertedPresent, 0);
    EXPECT_EQ(State.PaletteCount, 0);
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});
}

TEST_F(ShellTest, FileCommandsListEachFilterOnceAndOpenWhereTheLastDialogWasLeft) {
    driver::ClearShownDialogs();
    // The first answer points into a folder that does not exist.
    driver::AnswerNextFileDialog("/no such folder/picture.png");
    Choose(1);    // "Load Image "
    // An empty answer is how the driver cancels the dialog.
    driver::AnswerNextFileDialog("");
    Choose(101);  // "Load Palette ", cancelled
    const auto& shown = driver::ShownDialogs();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].Title, "LOAD Image");
    // Each dialog must list the all-files filter exactly once, with no duplicate added by the
    // second file command.
    EXPECT_EQ(shown[0].Filters, std::vector<std::string>{"All files (*.*)"});
    EXPECT_EQ(shown.back().Title, "LOAD Palette");
    EXPECT_EQ(shown.back().Filters, std::vector<std::string>{"All files (*.*)"});
    // "/no such folder" is gone: the palette dialog opens in its nearest existing parent.
    EXPECT_EQ(shown.back().Folder, "/");
}

// Puts every setting that "Default Settings " touches away from its default, and draws
// the set markers through a rebuild.
void ChangeEverything() {
    driver::ChooseMenuItem(23);   // AspectRatio off
    driver::ChooseMenuItem(103);  // Extend (authentic)
    driver::ChooseMenuItem(409);  // Spacing 3
    driver::ChooseMenuItem(106);  // RGB > BGR
    driver::ChooseMenuItem(403);  // Grid 3
    driver::ChooseMenuItem(1010);  // Level 2
    driver::ChooseMenuItem(13);
    // The queue is drained so every choice is handled before the rebuild.
    do RunMainLoopPass(); while (driver::PendingEvents() > 0);
    // The rebuild draws the set markers from the selectors; the choices alone do not draw them.
    BuildMainWindow();
    // Every effect box is checked in table order. Each one opens its panel in turn, hiding the one
    // before.
    for (const EffectEntry& entry : EffectTable()) driver::ToggleCheckBox(entry.CheckBox);
    do RunMainLoopPass(); while (driver::PendingEvents() > 0);
    driver::MoveScrollBar(509, 70);  // the last panel opened is Proximity's
    // Item 17 opens Contrast's panel so its bar can be moved next; its box is on, so the move
    // below stores 60.
    driver::ChooseMenuItem(17);
    do RunMainLoopPass(); while (driver::PendingEvents() > 0);
    driver::MoveScrollBar(503, 60);
    do RunMainLoopPass(); while (driver::PendingEvents() > 0);
}

TEST_F(ShellTest, DefaultSettingsResetsEffectsAndOutputOptions) {
    ChangeEverything();
    ASSERT_EQ(State.ContrastLevel, 60);
    ASSERT_EQ(State.ProximityLevel, 70);
    // 5672 is one of the set markers drawn by the rebuild. It must be on screen before the reset
    // so that its hiding afterwards shows.
    ASSERT_TRUE(Shown(5672));

    Choose(22);
    RunMainLoopPass();  // Proximity's active byte follows its cleared box on the next pass

    // Contrast and Light go back to 38 and the other levels to 0. Both saved levels go to 0 as
    // well, so the next check of their boxes starts from 38.
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(State.LightLevel, 38);
    for (Int level : {State.DitheringLevel, State.DarkDifferenceLevel, State.RgbEquivalentsLevel,
                      State.PenaltySaturationLevel, State.DominantColorLevel, State.ProximityLevel}) {
        EXPECT_EQ(level, 0);
    }
    EXPECT_EQ(State.ContrastSavedLevel, 0);
    EXPECT_EQ(State.LightSavedLevel, 0);
    for (const EffectEntry& entry : EffectTable()) {
        EXPECT_EQ(State.*entry.Box, 0) << entry.Caption;
        EXPECT_EQ(State.*entry.PanelShown, 0) << entry.Caption;
        if (entry.Active != nullptr) {
            EXPECT_EQ(State.*entry.Active, 0) << entry.Caption;
        }
        EXPECT_EQ(driver::Control(entry.CheckBox).Value, 0) << entry.Caption;
        EXPECT_FALSE(Shown(entry.ScrollBar)) << entry.Caption;
    }
    // The shared caption label 203 is hidden along with the panels.
    EXPECT_FALSE(Shown(203));

    EXPECT_EQ(State.AspectRatioOff, 0);
    EXPECT_EQ(State.ResolutionOriginal, 0);
    // Pixel color returns to its first item, 407, which is selector 1, and the resolution mark
    // returns to item 24.
    EXPECT_EQ(State.PixelColorMode, 1);
    EXPECT_TRUE(driver::MenuItemChecked(23));
    EXPECT_TRUE(driver::MenuItemChecked(24));
    EXPECT_FALSE(driver::MenuItemChecked(25));
    EXPECT_FALSE(driver::MenuItemChecked(103));
    EXPECT_EQ(CheckedAmong(407, 410), std::vector<std::int64_t>{407});

    // Left alone: swap, grid, corruption and the palette choice.
    EXPECT_EQ(State.SwapMode, 3);
    EXPECT_EQ(State.GridMode, 3);
    EXPECT_EQ(State.CorruptionLevel, 2);
    EXPECT_EQ(CheckedAmong(104, 109), std::vector<std::int64_t>{106});
    EXPECT_EQ(CheckedAmong(401, 406), std::vector<std::int64_t>{403});
    EXPECT_EQ(CheckedAmong(1008, 1012), std::vector<std::int64_t>{1010});
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{13});

    // The markers show the state: grey crosses for the reset settings, the swap still set.
    for (std::int64_t set : {5672, 5673, 5775}) {
        EXPECT_FALSE(Shown(set)) << set;
        EXPECT_EQ(driver::Control(set).ImageId, -1) << set;  // its picture is removed
    }
    for (std::int64_t unset : {7789, 7790, 7792}) {
        EXPECT_TRUE(Shown(unset)) << unset;
        EXPECT_EQ(driver::Control(unset).ImageId, 2037) << unset;
    }
    // The swap marker 5674 keeps its set picture because SwapMode is still 3, and its counterpart
    // 7791 stays hidden.
    EXPECT_TRUE(Shown(5674));
    EXPECT_EQ(driver::Control(5674).ImageId, 2019);
    EXPECT_FALSE(Shown(7791));
}

TEST_F(ShellTest, DefaultSettingsTurnsAStaleSwapMarkerToUnsetWhenNoSwapIsChosen) {
    Choose(106);
    BuildMainWindow();
    ASSERT_TRUE(Shown(5674));
    Choose(104);  // back to "Standard"; the marker is not redrawn by the choice
    EXPECT_TRUE(Shown(5674));
    // The reset redraws the swap marker from SwapMode, which is now back at "Standard". 5674 hides
    // and 7791 appears at 754,390.
    Choose(22);
    EXPECT_FALSE(Shown(5674));
    EXPECT_TRUE(Shown(7791));
    EXPECT_EQ(driver::Control(7791).X, 754);
    EXPECT_EQ(driver::Control(7791).Y, 390);
}

TEST_F(ShellTest, DefaultLevelsDifferFromStartupLevels) {
    // At start-up Dithering's level is 1, yet the reset stores 0, so the defaults are a separate
    // set from the start-up values.
    EXPECT_EQ(State.DitheringLevel, 1);
    Choose(22);
    EXPECT_EQ(State.DitheringLevel, 0);
    EXPECT_EQ(State.PenaltySaturationLevel, 0);
    // Nothing to hide: no panel was ever opened.
    EXPECT_EQ(driver::Control(203).Kind, ControlKind::None);
}

}  // namespace
