// Menus with icons and marks, dialogs and message boxes, and opening web addresses.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui_fixture.h"

class Menus : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        MakeImage(2000, 16, 16, PackColor(10, 20, 30));
        MakeImage(2022, 16, 16, PackColor(200, 100, 50));
        CreateWindowFrame(0, 0, 0, 1027, 515, "Main", 0);
        CreateIconMenuBar(1, 0);
        AddMenuTitle(" File ");
        AddIconMenuItem(1, "Load Image ", 2000);
        AddMenuSeparator();
        AddMenuItem(102, "Quit ");
        AddMenuTitle(" Convert to... ");
        BeginIconSubmenu("Random...", 2022);
        BeginSubmenu("Colors...");
        AddMenuItem(254, "5 colors");
        EndSubmenu();
        AddMenuItem(51, "16 colors");
        EndSubmenu();
        AddMenuItem(9, "Commodore C-16 & Plus/4 (121)");
        AddMenuTitle(" About ");
        AddMenuItem(27, "Specifications ");
    }
};

TEST_F(Menus, ItemsComeInBuildOrderWithTheirPlace) {
    const auto items = driver::MenuItems(0);
    struct Expect {
        std::int64_t id;
        const char* label;
        bool separator, submenu;
        const char* path;
        std::int64_t icon;
    } expected[] = {
        {0, " File ", false, true, "", -1},
        {1, "Load Image ", false, false, " File ", 2000},
        {0, "", true, false, " File ", -1},
        {102, "Quit ", false, false, " File ", -1},
        {0, " Convert to... ", false, true, "", -1},
        {0, "Random...", false, true, " Convert to... ", 2022},
        {0, "Colors...", false, true, " Convert to...  > Random...", -1},
        {254, "5 colors", false, false, " Convert to...  > Random... > Colors...", -1},
        {51, "16 colors", false, false, " Convert to...  > Random...", -1},
        {9, "Commodore C-16 & Plus/4 (121)", false, false, " Convert to... ", -1},
        {0, " About ", false, true, "", -1},
        {27, "Specifications ", false, false, " About ", -1},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].Id, expected[i].id);
        EXPECT_EQ(items[i].Label, expected[i].label);
        EXPECT_EQ(items[i].IsSeparator, expected[i].separator);
        EXPECT_EQ(items[i].IsSubmenu, expected[i].submenu);
        EXPECT_EQ(items[i].Path, expected[i].path);
        EXPECT_EQ(items[i].Icon, expected[i].icon);
    }

    // The real menu bar: three titles, the icons drawn from the pictures.
    QMenuBar* bar = FrameTitled("Main")->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    const QImage icon = file->actions()[0]->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(icon.pixel(3, 3) & 0xFFFFFFu, qRgb(10, 20, 30) & 0xFFFFFFu);
}

TEST_F(Menus, AmpersandsShowLiterally) {
    EXPECT_EQ(driver::MenuItemLabel(9), "Commodore C-16 & Plus/4 (121)");
    QMenuBar* bar = FrameTitled("Main")->findChild<QMenuBar*>();
    QMenu* convert = bar->actions()[1]->menu();
    EXPECT_EQ(convert->actions().last()->text(), QString("Commodore C-16 && Plus/4 (121)"));
}

TEST_F(Menus, ChoosingAnItemQueuesItAndLeavesTheMarkToTheProgram) {
    SetMenuItemChecked(51, true);
    driver::ChooseMenuItem(51);  // checked stays checked
    driver::ChooseMenuItem(254); // unchecked stays unchecked
    EXPECT_TRUE(driver::MenuItemChecked(51));
    EXPECT_FALSE(driver::MenuItemChecked(254));
    EXPECT_TRUE(IsMenuItemChecked(51));
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 51);
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 254);

    // The program moves the mark; nothing else of the item changes.
    SetMenuItemChecked(51, false);
    SetMenuItemChecked(254, true);
    EXPECT_FALSE(driver::MenuItemChecked(51));
    EXPECT_TRUE(driver::MenuItemChecked(254));
    EXPECT_EQ(driver::MenuItemLabel(254), "5 colors");
    EXPECT_FALSE(driver::MenuItemGreyed(254));
    EXPECT_FALSE(IsMenuItemChecked(4242));  // no such item
}

TEST_F(Menus, GreyedItemsCannotBeChosen) {
    SetMenuItemGreyed(1, true);
    EXPECT_TRUE(IsMenuItemGreyed(1));
    EXPECT_TRUE(driver::MenuItemGreyed(1));
    driver::ChooseMenuItem(1);
    EXPECT_EQ(driver::PendingEvents(), 0u);
    SetMenuItemGreyed(1, false);
    driver::ChooseMenuItem(1);
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 1);
}

TEST_F(Menus, ANewMenuUnderTheSameNumberReplacesTheOld) {
    SetMenuItemChecked(51, true);
    driver::ChooseMenuItem(27);
    CreateIconMenuBar(1, 0);
    AddMenuTitle(" File ");
    AddMenuItem(1, "Load Image ");
    EXPECT_EQ(driver::MenuItems(0).size(), 2u);
    EXPECT_FALSE(IsMenuItemChecked(51));
    EXPECT_EQ(driver::MenuItemLabel(27), "");
    EXPECT_EQ(driver::PendingEvents(), 0u);  // the old menu's choice went with it
    EXPECT_EQ(FrameTitled("Main")->findChildren<QMenuBar*>().size(), 1);
    EXPECT_EQ(GetWindowFrameInnerHeight(0), 515);
}

class Dialogs : public GuiTest {};

TEST_F(Dialogs, FileDialogsTakeTheDriversAnswers) {
    const std::string filter = "PNG|*.png|BMP|*.bmp|JPEG|*.jpg;*.jpeg";
    driver::AnswerNextFileDialog("/tmp/out", 2);
    driver::AnswerNextFileDialog("/tmp/missing.png", 0);
    driver::AnswerNextFileDialog("");
    EXPECT_EQ(ShowSaveFileDialog("Save Converted Image", "", filter), "/tmp/out");
    EXPECT_EQ(GetChosenFilterIndex(), 2);
    EXPECT_EQ(ShowOpenFileDialog("Load Image", "", filter), "/tmp/missing.png");
    EXPECT_EQ(GetChosenFilterIndex(), 0);
    EXPECT_EQ(ShowOpenFileDialog("Load Image", "", filter), "");
    EXPECT_EQ(GetChosenFilterIndex(), -1);

    const auto& shown = driver::ShownDialogs();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Kind, "save");
    EXPECT_EQ(shown[0].Title, "Save Converted Image");
    EXPECT_EQ(shown[0].Text, filter);
    EXPECT_EQ(shown[1].Kind, "open");
}

TEST_F(Dialogs, WithoutAnAnswerOffscreenDialogsCancelInsteadOfBlocking) {
    driver::AnswerNextFileDialog("/tmp/a.png", 1);
    ShowOpenFileDialog("Load Image", "", "PNG|*.png|BMP|*.bmp");
    EXPECT_EQ(GetChosenFilterIndex(), 1);
    EXPECT_EQ(ShowSaveFileDialog("Save", "", "PNG|*.png"), "");
    EXPECT_EQ(GetChosenFilterIndex(), -1);
    EXPECT_FALSE(ShowMessageBox("Question", "Overwrite file?"));
    ShowNotice("Notice", "<b>plain</b>");
    const auto& shown = driver::ShownDialogs();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].Kind, "question");
    EXPECT_EQ(shown[2].Text, "Overwrite file?");
    EXPECT_EQ(shown[3].Kind, "notice");
    EXPECT_EQ(shown[3].Text, "<b>plain</b>");
}

TEST_F(Dialogs, ReleasingTheLayerDropsAnswersNotYetTaken) {
    driver::AnswerNextFileDialog("/tmp/left-over.png", 1);
    driver::AnswerNextMessageBox(true);
    ReleasePlatform();
    EXPECT_EQ(ShowOpenFileDialog("Load Image", "", "PNG|*.png|BMP|*.bmp"), "");
    EXPECT_EQ(GetChosenFilterIndex(), -1);
    EXPECT_FALSE(ShowMessageBox("Question", "Overwrite file?"));
    EXPECT_EQ(driver::ShownDialogs().size(), 2u);  // still recorded
}

TEST_F(Dialogs, MessageBoxAnswersInOrder) {
    driver::AnswerNextMessageBox(false);
    driver::AnswerNextMessageBox(true);
    ShowNotice("Notice", "takes no answer");
    EXPECT_FALSE(ShowMessageBox("Question", "first"));
    EXPECT_TRUE(ShowMessageBox("Question", "second"));
    EXPECT_FALSE(ShowMessageBox("Question", "none left"));
}

TEST_F(Dialogs, LaunchExternalOnlyRecordsUnderTest) {
    const std::size_t before = driver::LaunchedAddresses().size();
    LaunchExternal("https://example.org/mosswick");
    ASSERT_EQ(driver::LaunchedAddresses().size(), before + 1);
    EXPECT_EQ(driver::LaunchedAddresses().back(), "https://example.org/mosswick");
}
