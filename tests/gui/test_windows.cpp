// Windows, numbered controls and their replacement, image views and the menu bar layout.
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "gui_fixture.h"
#include "window/gui_internal.h"

using driver::ControlKind;

namespace {
int clicks = 0;
void CountClick() { ++clicks; }
}  // namespace

class Windows : public GuiTest {};

TEST_F(Windows, InnerHeightReadBackIncludesTheMenuBar) {
    CreateWindowFrame(0, 40, 30, 1027, 515, "Main", 0);
    CreateIconMenuBar(1, 0);
    AddMenuTitle(" File ");
    AddMenuItem(1, "Load Image ");
    CreateWindowFrame(5, 10, 10, 300, 200, "No bar", 0);

    // What the program asked for is what it reads back, so a rebuild keeps the outer size.
    EXPECT_EQ(GetWindowFrameInnerWidth(0), 1027);
    EXPECT_EQ(GetWindowFrameInnerHeight(0), 515);
    EXPECT_EQ(GetWindowFrameInnerHeight(5), 200);

    QWidget* frame = FrameTitled("Main");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), QSize(1027, 515));
    QMenuBar* bar = frame->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(0, 0));

    // Controls sit in client coordinates under the bar, which took its height from the client area.
    UseWindowFrame(0);
    CreatePushButton(9999, 306, 405, 208, 21, "START CONVERSION");
    auto info = driver::Control(9999);
    EXPECT_EQ(info.Window, 0);
    EXPECT_EQ(info.X, 306);
    EXPECT_EQ(info.Y, 405);
    QPushButton* button = frame->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->mapTo(frame, QPoint(0, 0)), QPoint(306, 405 + bar->height()));
    EXPECT_EQ(button->parentWidget()->height(), 515 - bar->height());

    // The frame is fixed in size: the user cannot resize it.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(Windows, PlacementCentringAndMinimiseBox) {
    CreateWindowFrame(2, 231, 52, 559, 356, " Authors", 0);
    EXPECT_EQ(GetWindowFrameLeft(2), 231);
    EXPECT_EQ(GetWindowFrameTop(2), 52);

    CreateWindowFrame(0, -1, -1, 400, 300, " Mosswick 3.0  (x64)", WindowCentered | WindowMinimizeBox);
    QWidget* frame = FrameTitled(" Mosswick 3.0  (x64)");
    ASSERT_NE(frame, nullptr);
    const QRect screen = frame->screen()->geometry();
    const QRect outer = frame->frameGeometry();
    EXPECT_EQ(GetWindowFrameLeft(0), screen.x() + (screen.width() - std::min(screen.width(), outer.width())) / 2);
    EXPECT_EQ(GetWindowFrameTop(0), screen.y() + (screen.height() - std::min(screen.height(), outer.height())) / 2);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);

    // A window larger than the screen starts at the screen's edge.
    CreateWindowFrame(3, 0, 0, screen.width() + 100, 100, "Wide", WindowCentered);
    EXPECT_EQ(GetWindowFrameLeft(3), screen.x());
}

TEST_F(Windows, ReopeningANumberClosesTheOldWindowWithEverythingInIt) {
    CreateWindowFrame(0, 0, 0, 300, 200, "First", 0);
    CreateIconMenuBar(1, 0);
    AddMenuTitle(" File ");
    AddMenuItem(1, "Load Image ");
    CreatePushButton(9997, 10, 10, 80, 21, "LOAD IMAGE");
    CreateCheckBox(5666, 10, 40, 17, 17, "");
    BindControlCallback(9997, CountClick);
    CreateWindowFrame(1, 0, 0, 100, 100, "Other", 0);
    CreatePushButton(6050, 5, 5, 80, 21, "OK");

    driver::ClickControl(9997);
    driver::ChooseMenuItem(1);
    driver::RequestClose(0);
    driver::ClickControl(6050);
    ASSERT_EQ(driver::PendingEvents(), 4u);

    clicks = 0;
    CreateWindowFrame(0, 0, 0, 300, 200, "Second", 0);
    EXPECT_EQ(driver::WindowTitle(0), "Second");
    EXPECT_EQ(FrameTitled("First"), nullptr);
    EXPECT_FALSE(ControlExists(9997));
    EXPECT_FALSE(ControlExists(5666));
    EXPECT_TRUE(ControlExists(6050));
    EXPECT_TRUE(driver::MenuItems(0).empty());
    EXPECT_FALSE(IsMenuItemChecked(1));
    // Only the other window's event survives, and the dropped click runs no callback.
    EXPECT_EQ(driver::PendingEvents(), 1u);
    EXPECT_EQ(PollForEvent(0), EventControl);
    EXPECT_EQ(GetEventControl(), 6050);
    EXPECT_EQ(clicks, 0);

    // A new control under an old number starts without the old binding.
    CreatePushButton(9997, 10, 10, 80, 21, "LOAD IMAGE");
    driver::ClickControl(9997);
    Drain();
    EXPECT_EQ(clicks, 0);

    CloseWindowFrame(0);
    EXPECT_FALSE(WindowFrameExists(0));
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{1});
}

TEST_F(Windows, ReusingAControlNumberReplacesTheControl) {
    CreateWindowFrame(0, 0, 0, 600, 400, "W", 0);
    CreateTextLabelWithStyle(203, 5, 380, 250, 20, "Dithering", 0);
    CreateWindowFrame(1, 0, 0, 300, 300, "Info", 0);
    UseWindowFrame(0);
    CreateScrollBar(203, 5, 406, 250, 20, 0, 100, 20);

    auto info = driver::Control(203);
    EXPECT_EQ(info.Kind, ControlKind::ScrollBar);
    EXPECT_EQ(info.Y, 406);
    EXPECT_EQ(driver::Controls(0).size(), 1u);
    QWidget* frame = FrameTitled("W");
    ASSERT_NE(frame, nullptr);
    // The old label is really gone, not only hidden.
    EXPECT_TRUE(frame->findChildren<QLabel*>().isEmpty());

    FreeControl(203);
    EXPECT_FALSE(ControlExists(203));
    EXPECT_EQ(driver::Control(203).Kind, ControlKind::None);
    EXPECT_TRUE(frame->findChildren<QScrollBar*>().isEmpty());
}

// Labels, views and progress bars are re-created on every conversion; the replacement is a
// new control whatever the window system does with the old one.
TEST_F(Windows, ReplacingADisplayControlOfTheSameKindStartsAfresh) {
    CreateWindowFrame(0, 0, 0, 600, 400, "W", 0);
    QWidget* frame = FrameTitled("W");
    ASSERT_NE(frame, nullptr);
    CreateTextLabelWithStyle(7, 5, 5, 100, 20, "old", LabelSunken);
    CreateTextLabelWithStyle(8, 5, 50, 100, 20, "other", 0);
    BindControlCallback(7, CountClick);
    SetControlHidden(7, true);
    gui::UserClicked(7);  // queued as a click would be
    ASSERT_EQ(driver::PendingEvents(), 1u);
    QLabel* before = nullptr;
    for (QLabel* l : frame->findChildren<QLabel*>())
        if (l->text() == "old") before = l;
    ASSERT_NE(before, nullptr);

    clicks = 0;
    CreateTextLabelWithStyle(7, 20, 60, 150, 22, "new", LabelSunken);
    EXPECT_EQ(driver::PendingEvents(), 0u) << "the old control's queued event is dropped";
    auto info = driver::Control(7);
    EXPECT_EQ(info.Kind, ControlKind::TextLabel);
    EXPECT_EQ(info.Text, "new");
    EXPECT_FALSE(info.Hidden);
    EXPECT_TRUE(info.Sunken);
    EXPECT_EQ(QRect(int(info.X), int(info.Y), int(info.Width), int(info.Height)), QRect(20, 60, 150, 22));
    // The widget is kept and shows the new control, above the label it now overlaps as a new
    // one would be.
    const QList<QLabel*> labels = frame->findChildren<QLabel*>();
    EXPECT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels.contains(before));
    EXPECT_EQ(before->text(), "new");
    EXPECT_EQ(before->geometry(), QRect(20, 60, 150, 22));
    EXPECT_TRUE(before->isVisible());
    EXPECT_EQ(before->parentWidget()->children().last(), before);
    gui::UserClicked(7);
    Drain();
    EXPECT_EQ(clicks, 0) << "the old binding is gone";

    // Another style makes another widget; the old one really goes.
    CreateTextLabelWithStyle(7, 20, 60, 150, 22, "plain", 0);
    EXPECT_FALSE(driver::Control(7).Sunken);
    EXPECT_EQ(frame->findChildren<QLabel*>().size(), 2);

    // A progress bar starts again at its new minimum.
    CreateProgressBar(100, 0, 200, 200, 10, 0, 100);
    SetControlValue(100, 60);
    CreateProgressBar(100, 0, 220, 150, 12, 10, 50);
    EXPECT_EQ(GetControlValue(100), 10);
    EXPECT_EQ(driver::Control(100).Value, 10);
    auto* bar = frame->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 10);
    EXPECT_EQ(bar->maximum(), 50);
    EXPECT_EQ(bar->geometry(), QRect(0, 220, 150, 12));

    // Views that come to overlap stack in the order they were made, whatever was kept: 10 was
    // made after 11, though its widget is older.
    MakeImage(3, 60, 40, PackColor(0, 255, 0));
    CreateImageView(10, 400, 100, 8, 6, 2);
    CreateImageView(11, 450, 100, 8, 6, 2);
    CreateImageView(10, 400, 100, 8, 6, 2);
    SetImageViewImage(10, 3);
    QWidget* ten = nullptr;
    QWidget* eleven = nullptr;
    for (QLabel* l : frame->findChildren<QLabel*>()) {
        if (l->geometry() == QRect(400, 100, 60, 40)) ten = l;
        if (l->geometry() == QRect(450, 100, 8, 6)) eleven = l;
    }
    ASSERT_NE(ten, nullptr);
    ASSERT_NE(eleven, nullptr);
    const QObjectList& order = ten->parentWidget()->children();
    EXPECT_GT(order.indexOf(ten), order.indexOf(eleven));

    // A view shows its new picture at the picture's size; a missing image leaves it empty.
    MakeImage(1, 30, 20, PackColor(255, 0, 0));
    MakeImage(2, 8, 6, PackColor(0, 0, 255));
    CreateImageView(9, 300, 0, 64, 48, 1);
    CreateImageView(9, 310, 10, 64, 48, 2);
    EXPECT_EQ(driver::Control(9).ImageId, 2);
    QLabel* view = nullptr;
    for (QLabel* l : frame->findChildren<QLabel*>())
        if (l->geometry() == QRect(310, 10, 8, 6)) view = l;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pixmap().toImage().pixel(0, 0), qRgb(0, 0, 255));
    CreateImageView(9, 310, 10, 64, 48, 77);
    EXPECT_EQ(driver::Control(9).ImageId, -1);
    EXPECT_EQ(view->geometry(), QRect(310, 10, 64, 48));
    EXPECT_TRUE(view->pixmap().isNull());
}

TEST_F(Windows, ImageViewTakesItsPictureSizeAndKeepsItsCopy) {
    MakeImage(1, 30, 20, PackColor(255, 0, 0));
    CreateWindowFrame(0, 0, 0, 600, 400, "W", 0);

    struct Case {
        std::int64_t image;
        unsigned style;
        std::int64_t width, height;
    } cases[] = {
        {1, 0, 30, 20},           // the picture's size, whatever was asked
        {1, ViewSunken, 34, 24},  // plus 2 on each side for the sunken border
        {77, ViewSunken, 64, 48}, // no such image: the given size
    };
    std::int64_t id = 10;
    for (const Case& c : cases) {
        CreateImageViewWithStyle(id, 512, 0, 64, 48, c.image, c.style);
        auto info = driver::Control(id);
        EXPECT_EQ(info.Width, c.width) << id;
        EXPECT_EQ(info.Height, c.height) << id;
        EXPECT_EQ(info.Sunken, c.style == ViewSunken) << id;
        EXPECT_EQ(info.ImageId, c.image == 1 ? 1 : -1) << id;
        ++id;
    }

    // The view copied the picture: drawing on the image later does not show until refreshed.
    QWidget* frame = FrameTitled("W");
    auto pixelOfView = [&](std::int64_t viewId) {
        auto info = driver::Control(viewId);
        for (QLabel* l : frame->findChildren<QLabel*>())
            if (l->geometry() == QRect(int(info.X), int(info.Y), int(info.Width), int(info.Height)))
                return l->pixmap().toImage().pixel(0, 0);
        return QRgb(0);
    };
    EXPECT_EQ(pixelOfView(10), qRgb(255, 0, 0));
    for (auto& px : GetNativeImageHandle(1)->Pixels) px = PackColor(0, 0, 255);
    EXPECT_EQ(pixelOfView(10), qRgb(255, 0, 0));
    SetImageViewImage(10, 1);
    EXPECT_EQ(pixelOfView(10), qRgb(0, 0, 255));

    // A new picture of another size resizes the view; -1 clears it.
    MakeImage(2, 8, 6, PackColor(0, 255, 0));
    SetImageViewImage(11, 2);
    EXPECT_EQ(driver::Control(11).Width, 12);
    EXPECT_EQ(driver::Control(11).Height, 10);
    SetImageViewImage(11, -1);
    EXPECT_EQ(driver::Control(11).ImageId, -1);
}

// A view re-created over the widget of the one it replaces shows exactly its own picture,
// whether the pixels differ in one place, not at all, or in size; the view keeps only the
// picture's size once its widget holds the pixels.
TEST_F(Windows, ReplacedViewShowsItsOwnPicture) {
    CreateWindowFrame(0, 0, 0, 600, 400, "W", 0);
    QWidget* frame = FrameTitled("W");
    ASSERT_NE(frame, nullptr);
    auto shows = [](const QLabel* label, const Picture& p) {
        const QImage image = label->pixmap().toImage();
        if (image.width() != p.Width || image.height() != p.Height) return false;
        for (std::int64_t y = 0; y < p.Height; ++y)
            for (std::int64_t x = 0; x < p.Width; ++x)
                if (image.pixel(int(x), int(y)) != qRgb(int(ColorRed(p.At(x, y))), int(ColorGreen(p.At(x, y))),
                                                        int(ColorBlue(p.At(x, y)))))
                    return false;
        return true;
    };
    MakeImage(1, 5, 4, PackColor(10, 20, 30));
    CreateImageView(12, 0, 0, 64, 48, 1);
    QLabel* view = frame->findChild<QLabel*>();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* Name;
        std::int64_t Width, Height;
        std::int64_t X, Y;  // the one pixel that differs from the old picture, -1 for none
    } cases[] = {{"one pixel differs", 5, 4, 3, 2}, {"the same pixels", 5, 4, -1, -1},
                 {"first pixel differs", 5, 4, 0, 0}, {"another size", 6, 4, -1, -1}};
    for (const Case& c : cases) {
        const Picture old = *GetNativeImageHandle(1);
        MakeImage(1, c.Width, c.Height, PackColor(10, 20, 30));
        Picture* picture = GetNativeImageHandle(1);
        for (std::int64_t y = 0; y < std::min(old.Height, c.Height); ++y)
            for (std::int64_t x = 0; x < std::min(old.Width, c.Width); ++x) picture->At(x, y) = old.At(x, y);
        if (c.X >= 0) picture->At(c.X, c.Y) = PackColor(200, int(c.X), int(c.Y));
        CreateImageView(12, 0, 0, 64, 48, 1);
        EXPECT_EQ(frame->findChild<QLabel*>(), view) << c.Name << ": the widget is kept";
        EXPECT_TRUE(shows(view, *picture)) << c.Name;
        const gui::Control& control = gui::L().Controls.at(12);
        EXPECT_TRUE(control.Shown.Pixels.empty()) << c.Name;
        EXPECT_EQ(driver::Control(12).Width, c.Width) << c.Name;
    }
    CreateImageView(12, 0, 0, 64, 48, 77);
    EXPECT_TRUE(view->pixmap().isNull());
}

TEST_F(Windows, ImageButtonsKeepTheirSizeAndReportClicks) {
    MakeImage(2018, 512, 388, PackColor(1, 2, 3));
    CreateWindowFrame(0, 0, 0, 1027, 515, "W", 0);
    CreateImageButton(9996, 0, 0, 512, 388, 2018);
    CreateProgressBar(100, 0, 460, 200, 10, 0, 100);
    auto info = driver::Control(9996);
    EXPECT_EQ(info.Kind, ControlKind::ImageButton);
    EXPECT_EQ(info.Width, 512);
    EXPECT_EQ(info.Height, 388);
    EXPECT_EQ(info.ImageId, 2018);
    driver::ClickControl(9996);
    EXPECT_EQ(PollForEvent(0), EventControl);
    EXPECT_EQ(GetEventControl(), 9996);

    // A progress bar is set by the program only, within its range.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{42, 42}, {150, 100}, {-3, 0}};
    for (auto [asked, got] : cases) {
        SetControlValue(100, asked);
        EXPECT_EQ(GetControlValue(100), got) << asked;
        EXPECT_EQ(driver::Control(100).Value, got) << asked;
    }
    EXPECT_EQ(driver::PendingEvents(), 0u);
}

TEST_F(Windows, LabelsAndButtonsShowTheirTextLiterally) {
    CreateWindowFrame(0, 0, 0, 600, 400, "Fish & Chips [*]", 0);
    CreateTextLabelWithStyle(1, 0, 0, 200, 20, "<b>x</b> & y", LabelSunken | LabelCentered);
    CreatePushButton(2, 0, 30, 80, 21, "Save & Go");
    CreateCheckBox(3, 0, 60, 80, 17, "R&D");

    EXPECT_EQ(driver::WindowTitle(0), "Fish & Chips [*]");
    auto label = driver::Control(1);
    EXPECT_EQ(label.Text, "<b>x</b> & y");
    EXPECT_TRUE(label.Sunken);
    EXPECT_EQ(driver::Control(2).Text, "Save & Go");
    EXPECT_EQ(driver::Control(3).Text, "R&D");
    EXPECT_EQ(GetControlText(2), "Save & Go");

    QWidget* frame = FrameTitled("Fish & Chips [*][*]");
    ASSERT_NE(frame, nullptr);
    QLabel* real = frame->findChild<QLabel*>();
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->textFormat(), Qt::PlainText);
    EXPECT_TRUE(real->alignment() & Qt::AlignHCenter);
    // The button's "&" is doubled so that it is drawn and not taken as a shortcut.
    EXPECT_EQ(frame->findChild<QPushButton*>()->text(), QString("Save && Go"));

    SetControlText(1, "Path: C:\\a&b");
    EXPECT_EQ(driver::Control(1).Text, "Path: C:\\a&b");
    SetControlHidden(2, true);
    EXPECT_TRUE(IsControlHidden(2));
    EXPECT_TRUE(driver::Control(2).Hidden);
    SetControlHidden(2, false);
    EXPECT_FALSE(driver::Control(2).Hidden);
}

TEST_F(Windows, ClickableLabelsReportClicksOthersDoNot) {
    CreateWindowFrame(2, 0, 0, 559, 356, " Authors", 0);
    CreateTextLabelWithStyle(6032, 1, 40, 559, 18, "maker", LabelCentered | LabelReportsClicks);
    CreateTextLabelWithStyle(6035, 1, 93, 559, 18, "credit", LabelCentered);
    driver::ClickControl(6035);
    EXPECT_EQ(driver::PendingEvents(), 0u);
    driver::ClickControl(6032);
    EXPECT_EQ(PollForEvent(0), EventControl);
    EXPECT_EQ(GetEventControl(), 6032);
    EXPECT_EQ(GetEventWindow(), 2);
}
