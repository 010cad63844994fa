// Effect check boxes, their level panels and the levels they store.
#include "shell_fixture.h"

namespace {

using driver::ControlKind;

// One row per effect: the effect, the ids of its check box, its level scroll bar and the menu item
// that opens its panel, and the caption that panel shows. Each case first checks the box and bar
// ids against EffectOf, so this table and the program's own entries must agree.
struct EffectCase {
    Effect Which;
    std::int64_t Box, Bar, MenuItem;
    const char* Caption;
};

// Shown by the test runner in place of the raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << '"' << c.Caption << '"'; }

// Eight effects, each run through every EffectBoxTest case. The menu item ids are not contiguous
// (110 and 411 for the last two), so they are listed rather than derived from the box ids.
const EffectCase kEffects[] = {
    {Effect::Dithering, 5666, 502, 16, "Dithering Level"},
    {Effect::Contrast, 5667, 503, 17, "Contrast Priority"},
    {Effect::DarkDifference, 5668, 504, 18, "Dark Color Difference Level"},
    {Effect::RgbEquivalents, 5669, 505, 19, "RGB Equivalents Level"},
    {Effect::PenaltySaturation, 5670, 506, 20, "Penalty Saturation Level"},
    {Effect::Light, 5671, 507, 21, "Light Settings"},
    {Effect::DominantColor, 5675, 508, 110, "Dominant Color"},
    {Effect::Proximity, 5676, 509, 411, "Proximity R-G-B"},
};

// ShellTest's SetUp gives each parameterised case a freshly prepared program and main window, so
// one effect's toggles never carry into the next case.
class EffectBoxTest : public ShellTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectBoxTest, CheckingOpensThePanelOnceAndUncheckingLeavesIt) {
    const EffectCase& c = GetParam();
    const EffectEntry& entry = EffectOf(c.Which);
    ASSERT_EQ(entry.CheckBox, c.Box);
    ASSERT_EQ(entry.ScrollBar, c.Bar);

    // ToggleCheckBox only queues the change. State is updated only when RunPasses lets the loop
    // handle it, so every check of State here follows a RunPasses.
    driver::ToggleCheckBox(c.Box);
    RunPasses();
    EXPECT_EQ(State.*entry.Box, 1);
    // Active is null for effects without a separate active byte, such as Dominant Color, which has
    // only its box byte, so the check is skipped for them.
    if (entry.Active != nullptr) {
        EXPECT_EQ(State.*entry.Active, 1);
    }
    EXPECT_EQ(State.*entry.PanelShown, 1);

    // Control 203 is the one caption label every panel uses: it must carry this effect's caption
    // and sit 17 pixels above the bar, at the same place for all eight effects.
    const driver::ControlInfo caption = driver::Control(203);
    EXPECT_EQ(caption.Kind, ControlKind::TextLabel);
    EXPECT_EQ(caption.Text, c.Caption);
    EXPECT_EQ(caption.X, 5);
    EXPECT_EQ(caption.Y, 389);
    EXPECT_FALSE(caption.Sunken);
    const driver::ControlInfo bar = driver::Control(c.Bar);
    EXPECT_EQ(bar.Kind, ControlKind::ScrollBar);
    EXPECT_EQ(bar.X, 5);
    EXPECT_EQ(bar.Y, 406);
    EXPECT_EQ(bar.Width, 250);
    EXPECT_EQ(bar.Height, 20);
    EXPECT_FALSE(bar.Hidden);
    // The bar opens at the level already stored in State, not at a position of its own.
    EXPECT_EQ(bar.Value, State.*entry.Level);

    // The panel opens once: hiding it by hand stays so on later passes.
    SetControlHidden(c.Bar, true);
    // If the loop reopened the panel on every pass while the box is on, this pass would show the
    // bar again; the panel-shown byte, still 1, prevents that.
    RunPasses();
    EXPECT_TRUE(driver::Control(c.Bar).Hidden);

    driver::ToggleCheckBox(c.Box);
    RunPasses();
    // Unchecking clears the box, active and panel-shown bytes together; that is what lets the next
    // check open the panel again.
    EXPECT_EQ(State.*entry.Box, 0);
    if (entry.Active != nullptr) {
        EXPECT_EQ(State.*entry.Active, 0);
    }
    EXPECT_EQ(State.*entry.PanelShown, 0);

    // Checked again: the panel comes back.
    driver::ToggleCheckBox(c.Box);
    RunPasses();
    EXPECT_FALSE(driver::Control(c.Bar).Hidden);

    // Turning the box off leaves its panel on screen.
    driver::ToggleCheckBox(c.Box);
    RunPasses();
    // Unchecking clears only the bytes. Nothing hides the bar, so it stays until another panel
    // replaces it.
    EXPECT_FALSE(driver::Control(c.Bar).Hidden);
}

TEST_P(EffectBoxTest, MenuItemOpensThePanelWithoutTouchingTheBox) {
    const EffectCase& c = GetParam();
    const EffectEntry& entry = EffectOf(c.Which);
    // Choose runs passes until the queue is empty, so the panel is already open when it returns.
    Choose(c.MenuItem);
    EXPECT_TRUE(Shown(c.Bar));
    EXPECT_EQ(driver::Control(203).Text, c.Caption);
    // The menu path writes neither State's box byte nor the box control's value.
    EXPECT_EQ(State.*entry.Box, 0);
    EXPECT_EQ(driver::Control(c.Box).Value, 0);
    if (entry.Active != nullptr) {
        EXPECT_EQ(State.*entry.Active, 0);
    }
    // The next pass sees the box off and clears the panel-shown byte again.
    RunMainLoopPass();
    // One more pass with the box still off resets PanelShown to 0 while the bar stays on screen. A
    // later check of the box can then open the panel again.
    EXPECT_EQ(State.*entry.PanelShown, 0);
    EXPECT_TRUE(Shown(c.Bar));
}

TEST_P(EffectBoxTest, BarStoresItsPositionWithinTheReachableRange) {
    const EffectCase& c = GetParam();
    const EffectEntry& entry = EffectOf(c.Which);
    driver::ToggleCheckBox(c.Box);
    RunPasses();

    // A drag to 100 stores 81, the top of the reachable range, and an arrow step beyond it changes
    // nothing.
    driver::MoveScrollBar(c.Bar, 100);  // dragged fully to the right
    RunPasses();
    EXPECT_EQ(State.*entry.Level, 81);
    driver::ScrollBarArrow(c.Bar, +1);
    RunPasses();
    EXPECT_EQ(State.*entry.Level, 81);
    // A page step moves by 20 (81 to 61) and an arrow step by 1 (61 to 60).
    driver::ScrollBarPage(c.Bar, -1);
    RunPasses();
    EXPECT_EQ(State.*entry.Level, 61);
    driver::ScrollBarArrow(c.Bar, -1);
    RunPasses();
    EXPECT_EQ(State.*entry.Level, 60);
    // Only some effects keep a saved level (Contrast and Light below). Where one exists, it
    // follows each bar move.
    if (entry.SavedLevel != nullptr) {
        EXPECT_EQ(State.*entry.SavedLevel, 60);
    }

    // A negative drag stores 0, the bottom of the range.
    driver::MoveScrollBar(c.Bar, -5);
    RunPasses();
    EXPECT_EQ(State.*entry.Level, 0);
}

TEST_P(EffectBoxTest, LevelStaysInRangeWhenTheBarWasSetBeyondIt) {
    const EffectCase& c = GetParam();
    const EffectEntry& entry = EffectOf(c.Which);
    Choose(c.MenuItem);
    // SetControlValue puts the bar beyond the reachable range without going through the loop. The
    // arrow event that follows must still leave a level within 0..81.
    SetControlValue(c.Bar, 100);
    driver::ScrollBarArrow(c.Bar, -1);
    // Only one pass runs, so the bound must already hold right after that pass handles the arrow
    // event.
    RunMainLoopPass();
    EXPECT_GE(State.*entry.Level, 0);
    EXPECT_LE(State.*entry.Level, 81);
}

// The case name is the caption with every non-alphanumeric character removed, so "Proximity R-G-B"
// becomes ProximityRGB. Test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Effects, EffectBoxTest, ::testing::ValuesIn(kEffects), [](const auto& test) {
    std::string name = test.param.Caption;
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

TEST_F(ShellTest, OnlyTheLastOpenedPanelIsVisible) {
    // Items 16 and 21 open the Dithering and Light panels. Opening Light hides Dithering's bar and
    // every other bar in 502..509 except 507.
    Choose(16);
    EXPECT_TRUE(Shown(502));
    Choose(21);
    EXPECT_FALSE(Shown(502));
    EXPECT_TRUE(Shown(507));
    EXPECT_EQ(driver::Control(203).Text, "Light Settings");
    for (std::int64_t bar = 502; bar <= 509; ++bar) {
        if (bar != 507) {
            EXPECT_FALSE(Shown(bar)) << bar;
        }
    }
    // Reopening the same panel keeps one bar on screen.
    Choose(21);
    // Choosing the open panel's item again leaves its bar shown instead of toggling it off.
    EXPECT_TRUE(Shown(507));
}

TEST_F(ShellTest, ContrastRemembersItsLevelAcrossItsBox) {
    // With no saved level, checking Contrast's box sets its level to 38 and moves the bar there.
    driver::ToggleCheckBox(5667);
    RunPasses();
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(driver::Control(503).Value, 38);

    driver::MoveScrollBar(503, 60);
    RunPasses();
    EXPECT_EQ(State.ContrastLevel, 60);
    // While the box is on, each bar move writes both the level and the saved level.
    EXPECT_EQ(State.ContrastSavedLevel, 60);

    driver::ToggleCheckBox(5667);
    RunPasses();
    // Unchecking puts the level back to 38 but keeps the saved 60. Checking again restores 60 to
    // both the level and the bar.
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(State.ContrastSavedLevel, 60);

    driver::ToggleCheckBox(5667);
    RunPasses();
    EXPECT_EQ(State.ContrastLevel, 60);
    EXPECT_EQ(driver::Control(503).Value, 60);
}

TEST_F(ShellTest, ZeroSavedLevelCountsAsNoneRemembered) {
    driver::ToggleCheckBox(5671);
    RunPasses();
    driver::MoveScrollBar(507, 0);
    RunPasses();
    EXPECT_EQ(State.LightLevel, 0);
    driver::ToggleCheckBox(5671);
    RunPasses();
    driver::ToggleCheckBox(5671);
    RunPasses();
    // Rechecking falls back to 38 rather than restoring 0, because a saved level of 0 counts as
    // nothing saved.
    EXPECT_EQ(State.LightLevel, 38);
}

TEST_F(ShellTest, LightBarMovedWhileItsBoxIsOffReachesOnlyTheSavedLevel) {
    Choose(21);
    driver::MoveScrollBar(507, 70);
    RunPasses();
    // With Light's box off, the bar move reaches only the saved level, and the level itself keeps
    // 38.
    EXPECT_EQ(State.LightLevel, 38);
    EXPECT_EQ(State.LightSavedLevel, 70);
    // The menu item restores the saved level before it opens the panel.
    Choose(21);
    EXPECT_EQ(driver::Control(507).Value, 70);
    driver::ToggleCheckBox(5671);
    RunPasses();
    // Checking the box then takes over the saved 70.
    EXPECT_EQ(State.LightLevel, 70);
}

TEST_F(ShellTest, OtherLevelsKeepTheirPositionWhileTheBoxIsOff) {
    Choose(16);
    // Dithering's bar writes its level even while the box is off, unlike Light's; checking the box
    // later keeps that 45.
    driver::MoveScrollBar(502, 45);
    RunPasses();
    EXPECT_EQ(State.DitheringLevel, 45);
    EXPECT_EQ(State.DitheringOn, 0);
    driver::ToggleCheckBox(5666);
    RunPasses();
    EXPECT_EQ(State.DitheringOn, 1);
    EXPECT_EQ(State.DitheringLevel, 45);
}

TEST_F(ShellTest, DominantColorHasOnlyItsBoxByte) {
    driver::ToggleCheckBox(5675);
    RunPasses();
    // With the box unchecked, the level keeps its last bar position of 33; only the box byte
    // changes.
    EXPECT_EQ(State.DominantColorBox, 1);
    driver::MoveScrollBar(508, 33);
    RunPasses();
    EXPECT_EQ(State.DominantColorLevel, 33);
    driver::ToggleCheckBox(5675);
    RunPasses();
    EXPECT_EQ(State.DominantColorBox, 0);
    EXPECT_EQ(State.DominantColorLevel, 33);
}

}  // namespace
