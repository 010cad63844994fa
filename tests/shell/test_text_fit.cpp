// Every text of the main window, the Specifications window and the Authors window shows
// whole: each is measured with the metrics of the font its control really uses, against
// the room that control gives it (the box less the frame, indent and margins that the
// style draws around the text). Menus size themselves to their items; their labels are
// measured against the place each item gets and against the screen.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "shell_fixture.h"

namespace {

using driver::ControlKind;

constexpr std::int64_t kOk = 6050;

// One text in its box: the width and height it needs and the room it has.
struct Fit {
    std::string Where;  // the control or menu item
    std::string Text;
    int NeedWidth = 0, RoomWidth = 0;
    int NeedHeight = 0, RoomHeight = 0;
};

// Collects every measured text of one window and keeps the narrowest fit.
class FitReport {
public:
    explicit FitReport(std::string window) : window_(std::move(window)) {}

    void Add(const Fit& fit) {
        EXPECT_LE(fit.NeedWidth, fit.RoomWidth)
            << window_ << ", " << fit.Where << ": \"" << fit.Text << "\" is cut at the sides";
        EXPECT_LE(fit.NeedHeight, fit.RoomHeight)
            << window_ << ", " << fit.Where << ": \"" << fit.Text << "\" is cut at the top or bottom";
        ++count_;
        if (fit.Text.empty()) return;  // a bare check box: measured, but no text to report
        ++texts_;
        if (texts_ == 1 || fit.RoomWidth - fit.NeedWidth < narrowest_.RoomWidth - narrowest_.NeedWidth)
            narrowest_ = fit;
        if (texts_ == 1 || fit.NeedWidth > widest_.NeedWidth) widest_ = fit;
    }

    std::size_t Count() const { return count_; }

    // Printed for the record: the widest text and the tightest fit.
    ~FitReport() {
        if (texts_ == 0) return;
        const auto line = [](const Fit& f) {
            return f.Where + " \"" + f.Text + "\" needs " + std::to_string(f.NeedWidth) + " of " +
                   std::to_string(f.RoomWidth) + " px, margin " + std::to_string(f.RoomWidth - f.NeedWidth);
        };
        std::cout << window_ << ", " << count_ << " texts; widest: " << line(widest_)
                  << "; tightest: " << line(narrowest_) << "\n";
    }

private:
    std::string window_;
    std::size_t count_ = 0, texts_ = 0;
    Fit narrowest_, widest_;
};

std::string Name(std::int64_t id) { return "control " + std::to_string(id); }

// The font a widget draws with is the one it asked for, and that font is installed.
void ExpectProgramFont(const QWidget* widget, const std::string& where) {
    const QFont font = widget->font();
    const QFontInfo used(font);
    EXPECT_TRUE(used.exactMatch()) << where << " asks for " << font.family().toStdString() << " but draws with "
                                   << used.family().toStdString();
    EXPECT_EQ(font, QApplication::font()) << where << " has a font of its own";
    EXPECT_GT(font.pixelSize(), 0) << where << ": the font size is not a fixed pixel size";
}

// A label's text starts inside its frame, and a framed label indents it by half an "x"
// at its aligned edges.
Fit LabelFit(const QLabel* label, const QString& text, const std::string& where) {
    const QFontMetrics fm(label->font());
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    if (indent > 0) {
        const Qt::Alignment align = label->alignment();
        if ((align & Qt::AlignLeft) != 0) room.setLeft(room.left() + indent);
        if ((align & Qt::AlignRight) != 0) room.setRight(room.right() - indent);
        if ((align & Qt::AlignTop) != 0) room.setTop(room.top() + indent);
        if ((align & Qt::AlignBottom) != 0) room.setBottom(room.bottom() - indent);
    }
    return {where, text.toStdString(), fm.horizontalAdvance(text), room.width(), fm.height(), room.height()};
}

// A push button needs its text plus the style's button margin and frame on both sides.
Fit ButtonFit(const QPushButton* button, const std::string& where) {
    const QFontMetrics fm(button->font());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle* style = button->style();
    const QString text = QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return {where, text.toStdString(), fm.horizontalAdvance(text) + margins, button->width(), fm.height(),
            contents.height()};
}

// A check box needs its indicator, and for a text the spacing and the text beside it.
Fit CheckBoxFit(const QCheckBox* box, const std::string& where) {
    const QFontMetrics fm(box->font());
    QStyleOptionButton option;
    option.initFrom(box);
    const QStyle* style = box->style();
    const QString text = QString(box->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, box);
    int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, box);
    if (!text.isEmpty()) {
        width += style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box) + fm.horizontalAdvance(text);
        height = std::max(height, fm.height());
    }
    return {where, text.toStdString(), width, box->width(), height, box->height()};
}

// Every text control of a window, with the text it shows now.
void MeasureControls(std::int64_t window, FitReport& report) {
    for (const driver::ControlInfo& c : driver::Controls(window)) {
        QWidget* widget = driver::ControlWidget(c.Id);
        if (widget == nullptr || c.Hidden) continue;
        switch (c.Kind) {
            case ControlKind::TextLabel: {
                auto* label = static_cast<QLabel*>(widget);
                ExpectProgramFont(label, Name(c.Id));
                report.Add(LabelFit(label, label->text(), Name(c.Id)));
                break;
            }
            case ControlKind::PushButton:
                ExpectProgramFont(widget, Name(c.Id));
                report.Add(ButtonFit(static_cast<QPushButton*>(widget), Name(c.Id)));
                break;
            case ControlKind::CheckBox:
                ExpectProgramFont(widget, Name(c.Id));
                report.Add(CheckBoxFit(static_cast<QCheckBox*>(widget), Name(c.Id)));
                break;
            default:
                break;  // pictures, bars: no text
        }
    }
}

// QMenu::initStyleOption is protected; a pointer to it taken through a derived class may
// be called on any menu.
struct MenuStyleOption : QMenu {
    static void Fill(const QMenu* menu, QStyleOptionMenuItem* option, const QAction* action) {
        (menu->*(&MenuStyleOption::initStyleOption))(option, action);
    }
};

std::string Plain(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.toStdString();
}

// Each item of a menu and of its submenus gets the place that its label, icon, mark and
// arrow need, and the menu lies within the screen.
void MeasureMenu(QMenu* menu, const std::string& path, FitReport& report) {
    ExpectProgramFont(menu, path);
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    const QRect screen = (menu->screen() != nullptr ? menu->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    EXPECT_LE(size.width(), screen.width()) << path << " is wider than the screen";
    EXPECT_LE(size.height(), screen.height()) << path << " is taller than the screen";
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QStyleOptionMenuItem option;
        MenuStyleOption::Fill(menu, &option, action);
        const QFontMetrics fm(option.font);
        const QString text = action->text();
        const QSize label(fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width(),
                          fm.height());
        const QSize need = menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, label, menu);
        const QRect place = menu->actionGeometry(action);
        const std::string where = path + " > " + Plain(text);
        report.Add({where, Plain(text), need.width(), place.width(), need.height(), place.height()});
        if (QMenu* sub = action->menu()) MeasureMenu(sub, where, report);
    }
}

// The bar shows every title in full, none pushed into an overflow button.
void MeasureMenuBar(std::int64_t window, FitReport& report) {
    QWidget* anyControl = driver::ControlWidget(driver::Controls(window).front().Id);
    ASSERT_NE(anyControl, nullptr);
    auto* bar = anyControl->window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ExpectProgramFont(bar, "the menu bar");
    const int spacing = bar->style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, bar);
    const int hmargin = bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar);
    const int panel = bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar);
    int used = 2 * (hmargin + panel);
    for (QAction* title : bar->actions()) {
        const QFontMetrics fm(bar->font());
        QStyleOptionMenuItem option;
        option.initFrom(bar);
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.text = title->text();
        const QSize label(fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, title->text()).width(),
                          fm.height());
        const QSize need = bar->style()->sizeFromContents(QStyle::CT_MenuBarItem, &option, label, bar);
        const QRect place = bar->actionGeometry(title);
        const std::string where = "menu bar > " + Plain(title->text());
        EXPECT_FALSE(place.isEmpty()) << where << " does not fit the bar";
        report.Add({where, Plain(title->text()), need.width(), place.width(), need.height(), place.height()});
        used += place.width() + spacing;
        if (QMenu* menu = title->menu()) MeasureMenu(menu, "menu" + Plain(title->text()), report);
    }
    EXPECT_LE(used - spacing, bar->width()) << "the titles do not all fit the menu bar";
}

class TextFit : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("mosswick-text-fit-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        ShellTest::TearDown();
    }

    // Loads a small picture through "Load Image ".
    std::string LoadSmallPicture() {
        constexpr std::int64_t kScratch = 9000;
        EXPECT_TRUE(CreateBlankImage(kScratch, 4, 3));
        const std::string path = (folder_ / "small.png").string();
        EXPECT_TRUE(WriteImageFile(kScratch, path, ImageFormatPng));
        FreeImage(kScratch);
        driver::AnswerNextFileDialog(path);
        Choose(1);
        EXPECT_EQ(State.ImageLoaded, 1);
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(TextFit, EveryTextOfTheMainWindowShowsWhole) {
    RunPasses();
    FitReport report("Main window");
    MeasureControls(0, report);
    {
        FitReport menus("Main window's menus");
        MeasureMenuBar(0, menus);
        EXPECT_GT(menus.Count(), 280u);
    }

    // The caption of each effect's level panel.
    for (std::int64_t item : {16, 17, 18, 19, 20, 21, 110, 411}) {
        Choose(item);
        MeasureControls(0, report);
    }

    // The status fields after a load and after a conversion to every palette item (each
    // writes its title into the palette field) and to the dominant colours.
    LoadSmallPicture();
    MeasureControls(0, report);
    for (const PaletteItem& item : PaletteItems()) {
        Choose(item.Id);
        Choose(26);  // "Start Conversion "
        ASSERT_EQ(State.ConvertedPresent, 1) << item.Id;
        MeasureControls(0, report);
    }
    Choose(1001);  // "Start Conversion to Dominant Colors " > "16 dominant colors "
    MeasureControls(0, report);

    // The widest texts the size and path fields are written with: a picture of 100 million
    // pixels, the most that loads, and a path of 95 characters.
    const auto* sizeField = static_cast<const QLabel*>(driver::ControlWidget(199));
    const auto* pathField = static_cast<const QLabel*>(driver::ControlWidget(200));
    ASSERT_NE(sizeField, nullptr);
    ASSERT_NE(pathField, nullptr);
    report.Add(LabelFit(sizeField, QStringLiteral(" O/R:  10000x10000 / 512x384"), Name(199)));
    report.Add(LabelFit(
        pathField,
        QStringLiteral(" P:  /home/a-rather-long-user-name/Pictures/Holidays 2024/Scanned slides/IMG_20240817_1834.jpeg"),
        Name(200)));
    EXPECT_GT(report.Count(), 1000u);
}

TEST_F(TextFit, EveryLineOfTheSpecificationsWindowShowsWhole) {
    RunPasses();
    std::size_t measured = 0;
    WhenControlAppears(kOk, [&measured] {
        FitReport report("Specifications window");
        MeasureControls(1, report);
        measured = report.Count();
        driver::ClickControl(kOk);
    });
    driver::ChooseMenuItem(27);
    RunMainLoopPass();
    EXPECT_EQ(measured, 25u);  // 24 lines and "OK"
}

TEST_F(TextFit, EveryLineOfTheAuthorsWindowShowsWhole) {
    RunPasses();
    std::size_t measured = 0;
    WhenControlAppears(kOk, [&measured] {
        FitReport report("Authors window");
        MeasureControls(2, report);
        measured = report.Count();
        driver::ClickControl(kOk);
    });
    driver::ChooseMenuItem(28);
    RunMainLoopPass();
    EXPECT_EQ(measured, 15u);  // 14 lines and "OK"
}

}  // namespace
