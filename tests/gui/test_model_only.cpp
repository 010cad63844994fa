// Without StartPlatform() the layer keeps working on its model alone, and a later start
// mirrors what was built onto real widgets. Runs in a fresh process, since the window
// system cannot be stopped once started.
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>

#include <cstdlib>

#include "window/gui.h"
#include "pictures/picture.h"
#include "support/test_driver.h"

#include <gtest/gtest.h>

namespace {
// Counts runs of the button's callback, checked against the number of clicks fetched.
int calls = 0;
void Count() { ++calls; }

// Each check exits the child with its own code, so the exit code tells which check failed; _Exit
// skips destructors and atexit handlers.
#define CHECK_OR_EXIT(cond, code) \
    do {                          \
        if (!(cond)) std::_Exit(code); \
    } while (0)

void ModelOnlyThenStart() {
    CHECK_OR_EXIT(!PlatformStarted(), 2);
    EXPECT_TRUE(CreateBlankImage(1, 10, 8));
    CreateWindowFrame(0, 5, 6, 300, 200, "Model", WindowMinimizeBox);
    CreateIconMenuBar(1, 0);
    AddMenuTitle(" File ");
    AddMenuItem(1, "Load & Go");
    CreateImageViewWithStyle(1, 0, 0, 50, 50, 1, ViewSunken);
    CreatePushButton(9, 10, 100, 80, 21, "OK");
    CreateScrollBar(502, 5, 150, 250, 20, 0, 100, 20);
    BindControlCallback(9, Count);
    CHECK_OR_EXIT(GetWindowFrameInnerHeight(0) == 200, 3);
    CHECK_OR_EXIT(GetWindowFrameLeft(0) == 5, 4);
    // The sunken view takes the 10x8 picture's size plus 2 on each side: 14x12.
    CHECK_OR_EXIT(driver::Control(1).Width == 14 && driver::Control(1).Height == 12, 5);

    driver::ClickControl(9);
    driver::MoveScrollBar(502, 100);
    driver::ChooseMenuItem(1);
    // Three events are queued without any widgets, and the callback waits for the fetch.
    CHECK_OR_EXIT(calls == 0, 6);
    CHECK_OR_EXIT(PollForEvent(0) == EventControl && GetEventControl() == 9 && calls == 1, 7);
    int moves = 0;
    while (PollForEvent(0) == EventControl) ++moves;
    // The bar moved from 0 to its clamped end of 81 one step at a time, giving 81 events; the loop
    // stops at the menu event, so that is the last event fetched.
    CHECK_OR_EXIT(moves == 81 && GetControlValue(502) == 81, 8);
    CHECK_OR_EXIT(GetEventMenuItem() == 1, 9);
    // Nothing can arrive without a window system: waiting must not hang.
    CHECK_OR_EXIT(WaitForEvent() == EventNone, 10);
    CHECK_OR_EXIT(ShowSaveFileDialog("Save", "", "PNG|*.png").empty() && GetChosenFilterIndex() == -1, 11);
    CHECK_OR_EXIT(!ShowMessageBox("Q", "?"), 12);

    StartPlatform();
    // A second start is harmless.
    StartPlatform();
    CHECK_OR_EXIT(PlatformStarted(), 13);
    QWidget* frame = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Model") frame = w;
    CHECK_OR_EXIT(frame != nullptr && frame->isVisible(), 14);
    CHECK_OR_EXIT(frame->findChild<QMenuBar*>() != nullptr, 15);
    CHECK_OR_EXIT(GetWindowFrameInnerHeight(0) == 200 && GetWindowFrameInnerWidth(0) == 300, 16);
    auto* button = frame->findChild<QPushButton*>();
    CHECK_OR_EXIT(button != nullptr && button->geometry() == QRect(10, 100, 80, 21), 17);
    // Values set before the start carry over to the real widgets.
    CHECK_OR_EXIT(driver::Control(502).Value == 81, 18);
    CHECK_OR_EXIT(driver::MenuItemLabel(1) == "Load & Go", 19);
    button->click();
    // A real click goes through the same queue and callback, so the count becomes 2.
    CHECK_OR_EXIT(PollForEvent(0) == EventControl && calls == 2, 20);
    ReleasePlatform();
    CHECK_OR_EXIT(driver::OpenWindows().empty() && !ControlExists(9), 21);
    // Exit code 0 is what EXPECT_EXIT waits for.
    std::_Exit(0);
}
}  // namespace

TEST(ModelOnly, WorksWithoutAWindowSystemAndMirrorsOnStart) {
    // The threadsafe style re-runs the test binary for the child, so the window system starts in a
    // process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ModelOnlyThenStart(), ::testing::ExitedWithCode(0), "");
}
