// Menus with icons and marks, dialogs and message boxes, and opening web addresses.
#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui_fixture.h"
#include "window/gui_internal.h"

namespace fs = std::filesystem;

// Two 16x16 pictures serve as icons, and the bar nests Colors... inside Random... inside the
// second title, so paths several levels deep can be checked.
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
    // The driver's list is flat, in build order, with titles and submenus as entries of id 0.
    const auto items = driver::MenuItems(0);
    struct Expect {
        std::int64_t id;
        const char* label;
        bool separator, submenu;
        // Path joins the labels of the enclosing title and submenus with " > "; the title keeps
        // its trailing blank, so " Convert to... " followed by " > Random..." shows two blanks
        // before the mark.
        const char* path;
        // -1 where no picture was given.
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
    // ASSERT, so the loop below never indexes past either array.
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
    // Three titles make three top-level actions; the submenus sit inside them, not on the bar.
    ASSERT_EQ(bar->actions().size(), 3);
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    const QImage icon = file->actions()[0]->icon().pixmap(16, 16).toImage();
    // The mask keeps only the red, green and blue bits of both pixels, so alpha does not affect
    // the comparison.
    EXPECT_EQ(icon.pixel(3, 3) & 0xFFFFFFu, qRgb(10, 20, 30) & 0xFFFFFFu);
}

TEST_F(Menus, AmpersandsShowLiterally) {
    EXPECT_EQ(driver::MenuItemLabel(9), "Commodore C-16 & Plus/4 (121)");
    QMenuBar* bar = FrameTitled("Main")->findChild<QMenuBar*>();
    QMenu* convert = bar->actions()[1]->menu();
    // The model keeps a single "&", while the widget's text doubles it so that it is drawn rather
    // than taken as a shortcut marker.
    EXPECT_EQ(convert->actions().last()->text(), QString("Commodore C-16 && Plus/4 (121)"));
}

TEST_F(Menus, ChoosingAnItemQueuesItAndLeavesTheMarkToTheProgram) {
    SetMenuItemChecked(51, true);
    driver::ChooseMenuItem(51);  // checked stays checked
    driver::ChooseMenuItem(254); // unchecked stays unchecked
    // Choosing an item does not toggle its mark in either direction.
    EXPECT_TRUE(driver::MenuItemChecked(51));
    EXPECT_FALSE(driver::MenuItemChecked(254));
    EXPECT_TRUE(IsMenuItemChecked(51));
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 51);
    // Choices are queued and fetched in the order they were made.
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 254);

    // The program moves the mark; nothing else of the item changes.
    SetMenuItemChecked(51, false);
    SetMenuItemChecked(254, true);
    EXPECT_FALSE(driver::MenuItemChecked(51));
    EXPECT_TRUE(driver::MenuItemChecked(254));
    EXPECT_EQ(driver::MenuItemLabel(254), "5 colors");
    EXPECT_FALSE(driver::MenuItemGreyed(254));
    // An unknown number reads as unchecked rather than failing.
    EXPECT_FALSE(IsMenuItemChecked(4242));  // no such item
}

TEST_F(Menus, GreyedItemsCannotBeChosen) {
    SetMenuItemGreyed(1, true);
    EXPECT_TRUE(IsMenuItemGreyed(1));
    EXPECT_TRUE(driver::MenuItemGreyed(1));
    driver::ChooseMenuItem(1);
    // A greyed item queues nothing when chosen, and ungreying makes it choosable again.
    EXPECT_EQ(driver::PendingEvents(), 0u);
    SetMenuItemGreyed(1, false);
    driver::ChooseMenuItem(1);
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 1);
}

TEST_F(Menus, ANewMenuUnderTheSameNumberReplacesTheOld) {
    SetMenuItemChecked(51, true);
    driver::ChooseMenuItem(27);
    // The same bar number 1 on window 0 replaces the old bar together with all its items.
    CreateIconMenuBar(1, 0);
    AddMenuTitle(" File ");
    AddMenuItem(1, "Load Image ");
    // Just the title and its one item.
    EXPECT_EQ(driver::MenuItems(0).size(), 2u);
    EXPECT_FALSE(IsMenuItemChecked(51));
    // An unknown item reads back an empty label.
    EXPECT_EQ(driver::MenuItemLabel(27), "");
    EXPECT_EQ(driver::PendingEvents(), 0u);  // the old menu's choice went with it
    EXPECT_EQ(FrameTitled("Main")->findChildren<QMenuBar*>().size(), 1);
    // The inner height asked for stays 515 after the bar is rebuilt.
    EXPECT_EQ(GetWindowFrameInnerHeight(0), 515);
}

class Dialogs : public GuiTest {};

TEST_F(Dialogs, FileDialogsTakeTheDriversAnswers) {
    const std::string filter = "PNG|*.png|BMP|*.bmp|JPEG|*.jpg;*.jpeg";
    // Answers are taken one per dialog, in the order queued; the number is the filter index the
    // dialog then reports.
    driver::AnswerNextFileDialog("/tmp/out", 2);
    driver::AnswerNextFileDialog("/tmp/missing.png", 0);
    driver::AnswerNextFileDialog("");
    EXPECT_EQ(ShowSaveFileDialog("Save Converted Image", "", filter), "/tmp/out");
    EXPECT_EQ(GetChosenFilterIndex(), 2);
    EXPECT_EQ(ShowOpenFileDialog("Load Image", "", filter), "/tmp/missing.png");
    EXPECT_EQ(GetChosenFilterIndex(), 0);
    EXPECT_EQ(ShowOpenFileDialog("Load Image", "", filter), "");
    // An empty answer cancels: the dialog returns an empty path and index -1.
    EXPECT_EQ(GetChosenFilterIndex(), -1);

    // Every shown dialog is logged with its kind, its title and, for file dialogs, the filter
    // string exactly as given.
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
    // No answer is left, so the save dialog returns an empty path with index -1 instead of waiting
    // for a user.
    EXPECT_EQ(ShowSaveFileDialog("Save", "", "PNG|*.png"), "");
    EXPECT_EQ(GetChosenFilterIndex(), -1);
    // A question with no answer reads as no.
    EXPECT_FALSE(ShowMessageBox("Question", "Overwrite file?"));
    ShowNotice("Notice", "<b>plain</b>");
    const auto& shown = driver::ShownDialogs();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].Kind, "question");
    EXPECT_EQ(shown[2].Text, "Overwrite file?");
    EXPECT_EQ(shown[3].Kind, "notice");
    // The notice text is logged exactly as it was passed.
    EXPECT_EQ(shown[3].Text, "<b>plain</b>");
}

TEST_F(Dialogs, ReleasingTheLayerDropsAnswersNotYetTaken) {
    driver::AnswerNextFileDialog("/tmp/left-over.png", 1);
    driver::AnswerNextMessageBox(true);
    // Release discards the queued answers, so both dialogs below find none.
    ReleasePlatform();
    EXPECT_EQ(ShowOpenFileDialog("Load Image", "", "PNG|*.png|BMP|*.bmp"), "");
    EXPECT_EQ(GetChosenFilterIndex(), -1);
    EXPECT_FALSE(ShowMessageBox("Question", "Overwrite file?"));
    // The log outlives the release: the two dialogs shown after it are in it.
    EXPECT_EQ(driver::ShownDialogs().size(), 2u);  // still recorded
}

TEST_F(Dialogs, MessageBoxAnswersInOrder) {
    driver::AnswerNextMessageBox(false);
    driver::AnswerNextMessageBox(true);
    // A notice takes none of the queued answers, so the first question still gets false.
    ShowNotice("Notice", "takes no answer");
    EXPECT_FALSE(ShowMessageBox("Question", "first"));
    EXPECT_TRUE(ShowMessageBox("Question", "second"));
    // With the queue empty, a question answers no.
    EXPECT_FALSE(ShowMessageBox("Question", "none left"));
}

TEST_F(Dialogs, LaunchExternalOnlyRecordsUnderTest) {
    // Measured against the count before the call, since the log may already hold entries.
    const std::size_t before = driver::LaunchedAddresses().size();
    LaunchExternal("https://example.org/mosswick");
    // Under test nothing is opened; the address is only appended.
    ASSERT_EQ(driver::LaunchedAddresses().size(), before + 1);
    EXPECT_EQ(driver::LaunchedAddresses().back(), "https://example.org/mosswick");
}

TEST_F(Dialogs, LaunchExternalReportsAFailedLaunch) {
    EXPECT_TRUE(LaunchExternal("https://example.org/a"));
    driver::MakeLaunchesFail(true);
    // A failed launch returns false but is still logged.
    EXPECT_FALSE(LaunchExternal("https://example.org/b"));
    EXPECT_EQ(driver::LaunchedAddresses().back(), "https://example.org/b");  // it was tried
    ReleasePlatform();
    // Releasing the layer ends the failure mode.
    EXPECT_TRUE(LaunchExternal("https://example.org/c"));
}

// What a file dialog lists for the filter lists of the program's commands and for the
// other forms a filter list may take: each filter once, with its patterns.
struct FilterCase {
    // Becomes the suffix of the test name through the instantiation below.
    const char* Name;
    // Pairs of description and patterns separated by '|', with the patterns inside a pair
    // separated by ';'.
    const char* Filter;
    // The entries the dialog is expected to list, one per pair.
    std::vector<std::string> Listed;
};

// A bare description gets its patterns appended in parentheses, with ';' turned into blanks. A
// description that already names exactly those patterns stays as it is, while one naming other
// patterns still gets the real ones appended. Text with no '|' yields no entry.
const FilterCase kFilterCases[] = {
    {"AllFilesNamesItsPattern", "All files (*.*)|*.*", {"All files (*.*)"}},
    {"SaveImageNamesItsPatterns", "PNG (*.png)|*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg",
     {"PNG (*.png)", "BMP (*.bmp)", "JPG (*.jpg)"}},
    {"BareDescriptionsGetTheirPatterns", "PNG|*.png|JPEG|*.jpg;*.jpeg", {"PNG (*.png)", "JPEG (*.jpg *.jpeg)"}},
    {"SeveralPatternsNamedOnce", "JPEG (*.jpg *.jpeg)|*.jpg;*.jpeg", {"JPEG (*.jpg *.jpeg)"}},
    {"OtherPatternsThanNamed", "Pictures (*.png)|*.png;*.bmp", {"Pictures (*.png) (*.png *.bmp)"}},
    {"NoPattern", ".TXT", {}},
};

class DialogFilters : public GuiTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DialogFilters, EachFilterIsListedOnce) {
    // One answer, for the open dialog; the save dialog finds none and cancels, so neither of them
    // blocks.
    driver::AnswerNextFileDialog("");
    ShowOpenFileDialog("Open", "", GetParam().Filter);
    ShowSaveFileDialog("Save", "", GetParam().Filter);
    const auto& shown = driver::ShownDialogs();
    ASSERT_EQ(shown.size(), 2u);
    for (const driver::ShownDialog& dialog : shown) {
        EXPECT_EQ(dialog.Text, GetParam().Filter);
        // Open and save dialogs list the same entries.
        EXPECT_EQ(dialog.Filters, GetParam().Listed) << dialog.Kind;
    }
}

// Each case's Name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFilters, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& param) { return param.param.Name; });

// The start folder of file dialogs, with a home folder of the test's own.
class DialogFolders : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The object's address keeps the folder name apart from that of any other fixture instance
        // alive at the same time.
        root_ = fs::temp_directory_path() /
                ("mosswick-dialog-folders-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        // Removes anything left over from an earlier run under the same name.
        fs::remove_all(root_);
        fs::create_directories(Home());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // nullopt records that the variable was unset, so TearDown can unset it again instead
            // of setting it to an empty value.
            saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        // HOME and XDG_CONFIG_HOME point into the test's own tree, so the start folder is worked
        // out from a known home.
        setenv("HOME", Home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home() / ".config").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
        // The base teardown runs last, after the environment is restored.
        GuiTest::TearDown();
    }

    fs::path Home() const { return root_ / "home"; }
    fs::path Folder(const std::string& name) const {
        // Creates the folder, with its parents, before returning its path.
        fs::create_directories(root_ / name);
        return root_ / name;
    }

    // Shows a dialog that the driver answers with `answer`; returns the folder it opened in.
    static std::string OpenedIn(const std::string& answer, bool save = false) {
        driver::AnswerNextFileDialog(answer);
        if (save)
            ShowSaveFileDialog("Save", "", "PNG|*.png");
        else
            ShowOpenFileDialog("Open", "", "PNG|*.png");
        // The folder the dialog opened in, logged before the answer was applied.
        return driver::ShownDialogs().back().Folder;
    }

    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DialogFolders, TheFirstDialogOpensInThePictureFolderOrElseAtHome) {
    // There is no Pictures folder yet, so the dialog opens at home.
    EXPECT_EQ(OpenedIn(""), Home().string());
    fs::create_directories(Home() / "Pictures");
    // The earlier cancel left nothing remembered, so the new Pictures folder is chosen.
    EXPECT_EQ(OpenedIn(""), (Home() / "Pictures").string());  // a cancel moves nothing
}

TEST_F(DialogFolders, EveryDialogOpensWhereTheLastOneWasLeft) {
    fs::create_directories(Home() / "Pictures");
    const fs::path a = Folder("a"), b = Folder("b with blanks"), deep = Folder("b with blanks/deep/er");
    // The first dialog opens in Pictures; its answer names a file in a that does not exist.
    EXPECT_EQ(OpenedIn((a / "new name.png").string()), (Home() / "Pictures").string());
    // The folder of the typed name is remembered even though the file is missing; this dialog is
    // cancelled.
    EXPECT_EQ(OpenedIn(""), a.string());  // a typed name of a file that does not exist
    EXPECT_EQ(OpenedIn((b / "x.png").string(), true), a.string());  // a cancel moved nothing
    // The save dialog's answer in b moved the remembered folder, so open dialogs follow save
    // dialogs.
    EXPECT_EQ(OpenedIn((deep / "y.png").string()), b.string());    // save and open alike
    fs::remove_all(b / "deep");
    // deep/er was remembered, but its branch was removed, so the dialog climbs up to b, the
    // nearest folder that is left.
    EXPECT_EQ(OpenedIn(""), b.string());  // the nearest folder that still exists
    ReleasePlatform();
    // Releasing the layer forgets the remembered folder, so the dialog falls back to Pictures.
    EXPECT_EQ(OpenedIn(""), (Home() / "Pictures").string());
}

// A real dialog (shown, not run) opens wide enough for its columns: every column is as
// wide as its widest entry and all of them fit the view.
TEST_F(DialogFolders, TheDialogShowsItsColumnsWhole) {
    const fs::path folder = Folder("pictures");
    // Files of different byte counts make the entries of the size column differ in width.
    const auto write = [&](const std::string& name, std::size_t bytes) {
        std::ofstream(folder / name, std::ios::binary) << std::string(bytes, 'x');
    };
    write("holiday.png", 264);
    write("A scan of a slide, 1987.bmp", 1200000);
    write("IMG_20240817_183455.jpeg", 3 * 1024 * 1024 + 12345);
    write("notes.txt", 12);
    // Four files and one folder give the five rows awaited below, all listed under the all-files
    // filter.
    fs::create_directories(folder / "Older pictures");

    QFileDialog dialog(nullptr, QStringLiteral("LOAD Image"));
    // Prepared with an all-files filter and the test folder as the start.
    gui::PrepareFileDialog(dialog, false, gui::NameFilters("All files (*.*)|*.*"),
                           QString::fromStdString(folder.string()));
    dialog.show();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QAbstractItemModel* model = tree->model();
    // The folder is read in the background: wait until every row shows its type.
    const auto complete = [&] {
        const QModelIndex root = tree->rootIndex();
        if (model->rowCount(root) != 5) return false;
        for (int row = 0; row < 5; ++row)
            if (model->index(row, 2, root).data().toString().isEmpty()) return false;
        return true;
    };
    // A bounded wait of up to 1000 rounds, each processing events for up to 10 ms and then
    // sleeping 5 ms.
    for (int i = 0; i < 1000 && !complete(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_TRUE(complete());
    // One more pass, so that resizing after the last model change is applied before measuring.
    QCoreApplication::processEvents();

    const QHeaderView* header = tree->header();
    // QFileDialog's detail view shows name, size, type and date columns.
    ASSERT_EQ(header->count(), 4);
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        // (QTreeView hides the public measure of QAbstractItemView.)
        EXPECT_GE(header->sectionSize(column), static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(column))
            << model->headerData(column, Qt::Horizontal).toString().toStdString();
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
        total += header->sectionSize(column);
    }
    // Together the columns fit inside the viewport, so none of them is cut off.
    EXPECT_LE(total, tree->viewport()->width());
    dialog.hide();
}
