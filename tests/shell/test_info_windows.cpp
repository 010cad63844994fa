// The Specifications and Authors windows and the rebuild of the main window after them.
#include <algorithm>
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {

using driver::ControlKind;

// The id of the "OK" button in both information windows. Its appearance tells the test that the
// window is running.
constexpr std::int64_t kOk = 6050;

// Opens an information window by its menu item and, while it waits, runs `inside`.
void VisitInformationWindow(std::int64_t item, std::function<void()> inside) {
    // The action is armed on a timer first, because the menu choice leads into the window's own
    // blocking loop. Every caller's action ends by clicking OK or asking for a close.
    WhenControlAppears(kOk, std::move(inside));
    driver::ChooseMenuItem(item);
    // One pass delivers the menu choice, runs the information window until it closes, and rebuilds
    // the main window before returning.
    RunMainLoopPass();
}

TEST_F(ShellTest, SpecificationsWindowShowsItsTableAndOkRebuildsTheMainWindow) {
    RunPasses();
    // The position is read after the passes, so the later comparisons use where the main window
    // settled.
    const Int x = State.MainWindowX, y = State.MainWindowY;
    std::vector<driver::ControlInfo> seen;
    std::string title;
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    // Everything is read inside the window: once OK is clicked, the window and its controls no
    // longer exist.
    VisitInformationWindow(27, [&] {
        title = driver::WindowTitle(1);
        left = GetWindowFrameLeft(1);
        top = GetWindowFrameTop(1);
        width = GetWindowFrameInnerWidth(1);
        height = GetWindowFrameInnerHeight(1);
        seen = driver::Controls(1);
        driver::ClickControl(kOk);
    });

    EXPECT_EQ(title, " Specifications");
    // The window opens 120 pixels right of and 60 pixels below the main window's position.
    EXPECT_EQ(left, x + 120);
    EXPECT_EQ(top, y + 60);
    EXPECT_EQ(width, 797);
    EXPECT_EQ(height, 436);
    // 24 text lines, ids 6000..6023, plus the OK button.
    ASSERT_EQ(seen.size(), 25u);
    for (const driver::ControlInfo& c : seen) {
        if (c.Id == kOk) {
            EXPECT_EQ(c.Kind, ControlKind::PushButton);
            EXPECT_EQ(c.Text, "OK");
            EXPECT_EQ(c.X, 702);
            EXPECT_EQ(c.Y, 403);
            continue;
        }
        ASSERT_GE(c.Id, 6000);
        ASSERT_LE(c.Id, 6023);
        EXPECT_EQ(c.Kind, ControlKind::TextLabel);
        EXPECT_EQ(c.X, 1);
        // Lines are stacked 18 pixels apart from y 3, so the last line, 6023, sits at 3 + 18 * 23
        // = 417.
        EXPECT_EQ(c.Y, 3 + 18 * (c.Id - 6000));
        EXPECT_FALSE(c.Text.empty());
    }
    // Returns an empty string for an id that is not among the recorded controls.
    const auto text = [&](std::int64_t id) {
        for (const auto& c : seen) {
            if (c.Id == id) return c.Text;
        }
        return std::string();
    };
    // Three lines are checked word for word: the first, one with a non-ASCII letter, and the last.
    EXPECT_EQ(text(6000),
              "Commodore VIC-20 (1981), 16 Colors, 176x184, MOS Technology VIC, MOS Technology 6502, 1 MHz, 8-bit");
    EXPECT_EQ(text(6004), "Sam Coupé (1989), 128 Colors, 512x192, SAM ASIC, Z80B, 6 MHz, 8-bit");
    EXPECT_EQ(text(6023), "Mattel Aquarius (1983), 16 Colors, 80x72, Z80, 3.5 MHz, 8-bit");

    // After OK only window 0 is left and the table's controls are gone. The rebuilt main window's
    // control 9996 carries image 2018 again.
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});
    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0");
    EXPECT_EQ(driver::Control(6000).Kind, ControlKind::None);
    EXPECT_EQ(driver::Control(9996).ImageId, 2018);
    RunPasses();
    // The rebuild keeps the main window where it was.
    EXPECT_EQ(State.MainWindowX, x);
    EXPECT_EQ(State.MainWindowY, y);
}

TEST_F(ShellTest, AuthorsWindowOpensItsAddresses) {
    RunPasses();
    std::string title;
    std::vector<driver::ControlInfo> seen;
    VisitInformationWindow(28, [&] {
        title = driver::WindowTitle(2);
        seen = driver::Controls(2);
        // Not every clicked line launches something: these eight clicks must yield exactly five
        // launches.
        for (std::int64_t line : {6039, 6032, 6035, 6031, 6036, 6042, 6043, 6041}) driver::ClickControl(line);
        driver::ClickControl(kOk);
    });
    EXPECT_EQ(title, " Authors");
    ASSERT_EQ(seen.size(), 16u);  // 14 lines, the logo and "OK"
    for (const driver::ControlInfo& c : seen) {
        if (c.Id == 6051) {
            EXPECT_EQ(c.Kind, ControlKind::ImageView);
            EXPECT_EQ(c.ImageId, 2014);
            EXPECT_TRUE(c.Sunken);
            EXPECT_EQ(c.X, 12);
            EXPECT_EQ(c.Y, 12);
        } else if (c.Id == 6031) {
            EXPECT_EQ(c.Text, "Mosswick 3.0  (x64)");
            EXPECT_EQ(c.Y, 8);
        } else if (c.Id != kOk) {
            EXPECT_EQ(c.Kind, ControlKind::TextLabel) << c.Id;
            EXPECT_FALSE(c.Text.empty()) << c.Id;
        }
    }

    const std::vector<std::string>& opened = driver::LaunchedAddresses();
    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[0], opened[1]);  // the maker's line and its address line
    EXPECT_NE(opened[1], opened[2]);
    EXPECT_NE(opened[2], opened[3]);
    EXPECT_NE(opened[3], opened[4]);
    EXPECT_NE(opened[0], opened[4]);
    // rfind with position 0 matches only at the start, so every launched address must begin with
    // the same site prefix.
    for (const std::string& address : opened) EXPECT_EQ(address.rfind("https://mosswick.example.org", 0), 0u);

    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});
}

TEST_F(ShellTest, AuthorsLinkWithoutABrowserShowsItsAddress) {
    RunPasses();
    driver::ClearShownDialogs();
    // With launches set to fail, a link click still records its address and shows a notice
    // instead.
    driver::MakeLaunchesFail(true);
    const std::size_t before = driver::LaunchedAddresses().size();
    VisitInformationWindow(28, [] {
        driver::ClickControl(6036);
        driver::ClickControl(6035);  // a line without an address
        driver::ClickControl(kOk);
    });
    // Only 6036 launched, so the list grew by one.
    ASSERT_EQ(driver::LaunchedAddresses().size(), before + 1);
    const std::string address = driver::LaunchedAddresses().back();
    const std::vector<driver::ShownDialog> shown = driver::ShownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, "notice");
    EXPECT_NE(shown[0].Text.find(address), std::string::npos) << shown[0].Text;
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});

    // With a browser the link shows nothing.
    driver::MakeLaunchesFail(false);
    driver::ClearShownDialogs();
    VisitInformationWindow(28, [] {
        driver::ClickControl(6043);
        driver::ClickControl(kOk);
    });
    // The second visit's click adds exactly one more launch.
    EXPECT_EQ(driver::LaunchedAddresses().size(), before + 2);
    EXPECT_TRUE(driver::ShownDialogs().empty());
}

TEST_F(ShellTest, MainWindowCloseBoxClosesOnlyTheInformationWindow) {
    RunPasses();
    // Window 0 is the main window. A close request for it while the information window runs closes
    // only the information window.
    VisitInformationWindow(28, [] { driver::RequestClose(0); });
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});
    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0");
    RunPasses();  // the program goes on
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});
}

TEST_F(ShellTest, InformationWindowDropsMainWindowCommandsButBoxesStillReport) {
    VisitInformationWindow(27, [] {
        // Menu choices made while the information window runs are dropped, so the palette mark
        // stays on item 3 and SwapMode on 1. The two box toggles still reach State.
        driver::ChooseMenuItem(13);
        driver::ChooseMenuItem(106);
        driver::ToggleCheckBox(5666);
        driver::ToggleCheckBox(5676);
        driver::ClickControl(kOk);
    });
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{3});
    EXPECT_EQ(State.SwapMode, 1);
    EXPECT_EQ(State.DitheringBox, 1);
    EXPECT_EQ(State.ProximityBox, 1);
    // The rebuilt window shows the boxes checked, without running their callbacks.
    EXPECT_EQ(driver::Control(5666).Value, 1);
    EXPECT_EQ(driver::Control(5676).Value, 1);
    EXPECT_EQ(driver::Control(5667).Value, 0);
    // The rebuild leaves RestoreCheckBoxes at 0.
    EXPECT_EQ(State.RestoreCheckBoxes, 0);
}

TEST_F(ShellTest, RebuildKeepsCheckedBoxesAndTheirPanelState) {
    driver::ToggleCheckBox(5669);
    RunPasses();
    ASSERT_TRUE(Shown(505));
    VisitInformationWindow(27, [] { driver::ClickControl(kOk); });
    EXPECT_EQ(driver::Control(5669).Value, 1);
    // Panels are not rebuilt, and a box that stayed on opens none by itself.
    EXPECT_EQ(driver::Control(505).Kind, ControlKind::None);
    RunPasses();
    EXPECT_EQ(driver::Control(505).Kind, ControlKind::None);
    // The effect stays on even though its panel no longer exists.
    EXPECT_EQ(State.RgbEquivalentsOn, 1);
}

TEST_F(ShellTest, RebuildKeepsPaletteChoiceAndOutputMarks) {
    Choose(13);
    Choose(23);   // AspectRatio off
    Choose(103);  // Extend (authentic)
    Choose(106);  // RGB > BGR
    Choose(404);
    // The Authors visit rebuilds the main window, so every mark and marker checked below must come
    // back from State.
    VisitInformationWindow(28, [] { driver::ClickControl(kOk); });

    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{13});
    EXPECT_FALSE(driver::MenuItemChecked(23));
    EXPECT_EQ(State.AspectRatioOff, 1);
    EXPECT_TRUE(driver::MenuItemChecked(103));
    EXPECT_FALSE(driver::MenuItemChecked(24));
    EXPECT_FALSE(driver::MenuItemChecked(25));
    EXPECT_EQ(CheckedAmong(104, 109), std::vector<std::int64_t>{106});
    EXPECT_EQ(CheckedAmong(401, 406), std::vector<std::int64_t>{404});
    // The markers agree with the marks.
    for (std::int64_t set : {5672, 5673, 5674}) EXPECT_TRUE(Shown(set)) << set;
    EXPECT_TRUE(Shown(7792));

    // Choosing item 23 now turns the aspect ratio back on, as the mark says.
    Choose(23);
    EXPECT_EQ(State.AspectRatioOff, 0);
    EXPECT_TRUE(driver::MenuItemChecked(23));
}

TEST_F(ShellTest, ManyVisitsRebuildAtTheSameDepth) {
    RunPasses();
    // The counts are taken before the visits; each rebuild must replace controls and menu entries,
    // not add to them.
    const std::size_t controls = driver::Controls(0).size();
    const std::size_t menuEntries = driver::MenuItems(0).size();
    std::vector<std::uintptr_t> depth;
    constexpr int kVisits = 1000;
    for (int visit = 0; visit < kVisits; ++visit) {
        // The visits alternate between items 27 and 28, the two information windows.
        VisitInformationWindow(visit % 2 == 0 ? 27 : 28, [&depth] {
            int marker = 0;
            // The address of a local inside the action shows how deep the stack is when the
            // window's loop runs it.
            depth.push_back(reinterpret_cast<std::uintptr_t>(&marker));
            driver::ClickControl(kOk);
        });
        ASSERT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0}) << visit;
    }
    ASSERT_EQ(depth.size(), static_cast<std::size_t>(kVisits));
    // Every visit runs from about the same place on the stack (the window system's event
    // delivery may vary a little): the windows do not nest, which would take well over a
    // hundred bytes per visit.
    const auto [low, high] = std::minmax_element(depth.begin(), depth.end());
    // Nested windows at over a hundred bytes per visit would spread 1000 visits across more than
    // 100000 bytes, far beyond this 4096-byte bound.
    EXPECT_LT(*high - *low, 4096u);
    EXPECT_EQ(driver::Controls(0).size(), controls);
    EXPECT_EQ(driver::MenuItems(0).size(), menuEntries);
    RunPasses();
    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0");
}

}  // namespace
