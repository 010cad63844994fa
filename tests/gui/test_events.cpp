// The event queue, polling, close requests, control callbacks and scroll bars.
#include <QCheckBox>
#include <QScrollBar>

#include <chrono>
#include <ctime>

#include "gui_fixture.h"

namespace {
// Shared by every callback below and cleared in the fixture's SetUp, so each test sees only its
// own entries, in the order the callbacks ran.
std::vector<std::int64_t> seen;  // what the callbacks saw
// Reads the box's value when the callback runs, not when it was clicked, so the entries show when
// callbacks fire relative to changes of state.
void RecordBox() { seen.push_back(GetControlValue(5666)); }
void RecordLevel() { seen.push_back(GetControlValue(502)); }
// Pushes -1, a value a check box never reports, so its run can be told apart from RecordBox's 0 or
// 1.
void RecordOther() { seen.push_back(-1); }
// A level panel replacing itself from its own callback.
void ReplaceSelf() {
    seen.push_back(GetControlValue(5666));
    // Re-creates number 5666 from inside its own callback; ACallbackMayReplaceItsOwnControl
    // expects this to drop the old box's queued click and its binding.
    CreateCheckBox(5666, 530, 390, 17, 17, "");
}

// Process CPU time in seconds, set against steady_clock wall time to tell sleeping apart from busy
// waiting.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
}  // namespace

class Events : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Cleared before the window is made, so nothing from an earlier test leaks into the
        // expectations.
        seen.clear();
        CreateWindowFrame(0, 0, 0, 1027, 515, "Main", 0);
    }
};

TEST_F(Events, IdlePollReturnsNoneAndSleepsInsteadOfSpinning) {
    EXPECT_EQ(PollForEvent(0), EventNone);
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    // Thirty idle polls of 10 ms each should take about 0.3 s, and the 0.25 s floor below leaves
    // slack for timer granularity. ASSERT stops at the first stray event, which would spoil the
    // timing.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(PollForEvent(10), EventNone);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    // Each idle poll waits for an event rather than burning the processor.
    EXPECT_GE(wall, 0.25);
    // With about 0.3 s of wall time, CPU use must stay under 0.15 s.
    EXPECT_LT(cpu, 0.5 * wall);
}

TEST_F(Events, APendingEventIsReturnedWithoutWaiting) {
    CreatePushButton(9999, 306, 405, 208, 21, "START CONVERSION");
    driver::ClickControl(9999);
    const auto t0 = std::chrono::steady_clock::now();
    // The click is already queued, so the 60 s timeout must not be waited out; the 30 s bound only
    // allows for a slow machine.
    EXPECT_EQ(PollForEvent(60000), EventControl);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    EXPECT_EQ(GetEventControl(), 9999);
    EXPECT_EQ(GetEventWindow(), 0);
    // Fetching consumed the event, so nothing is left.
    EXPECT_EQ(PollForEvent(0), EventNone);
}

TEST_F(Events, CloseRequestsFromAnyWindowHaveOneKind) {
    CreateWindowFrame(1, 120, 60, 797, 436, " Specifications", 0);
    driver::RequestClose(0);
    driver::RequestClose(1);
    // Requests come back in the order they were made, each tagged with its window.
    EXPECT_EQ(WaitForEvent(), EventCloseWindow);
    EXPECT_EQ(GetEventWindow(), 0);
    EXPECT_EQ(WaitForEvent(), EventCloseWindow);
    EXPECT_EQ(GetEventWindow(), 1);
    // The layer only reports the request; the program decides whether to close.
    EXPECT_TRUE(WindowFrameExists(0));
    EXPECT_NE(FrameTitled("Main"), nullptr);
}

TEST_F(Events, EventsComeInOrderWithTheirSources) {
    CreateIconMenuBar(1, 0);
    AddMenuTitle(" Conversion ");
    AddMenuItem(26, "Start Conversion ");
    CreatePushButton(9998, 933, 405, 86, 21, "SAVE IMAGE");
    driver::ChooseMenuItem(26);
    driver::ClickControl(9998);
    driver::RequestClose(0);
    // Three sources, fetched in the order the driver acted.
    EXPECT_EQ(PollForEvent(0), EventMenu);
    EXPECT_EQ(GetEventMenuItem(), 26);
    EXPECT_EQ(GetEventWindow(), 0);
    EXPECT_EQ(PollForEvent(0), EventControl);
    EXPECT_EQ(GetEventControl(), 9998);
    EXPECT_EQ(PollForEvent(0), EventCloseWindow);
}

TEST_F(Events, CheckBoxCallbacksRunWhenTheEventIsFetchedNotWhenTheProgramSetsState) {
    CreateCheckBox(5666, 530, 390, 17, 17, "");
    BindControlCallback(5666, RecordBox);
    // Binding the same function again adds no second call: one event gives one entry below.
    BindControlCallback(5666, RecordBox);  // twice: still once per event

    SetControlValue(5666, 1);
    EXPECT_EQ(GetControlValue(5666), 1);
    EXPECT_EQ(driver::Control(5666).Value, 1);
    // State set by the program neither queues an event nor runs the callback.
    EXPECT_EQ(driver::PendingEvents(), 0u);
    EXPECT_TRUE(seen.empty());

    // A click flips the box at once; its callback waits for the message pump.
    driver::ToggleCheckBox(5666);
    EXPECT_EQ(GetControlValue(5666), 0);
    EXPECT_EQ(driver::Control(5666).Value, 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(PollForEvent(0), EventControl);
    EXPECT_EQ(GetEventControl(), 5666);
    // The callback saw 0, the value after the click, because the box flipped from 1 to 0 before
    // the poll.
    EXPECT_EQ(seen, std::vector<std::int64_t>{0});

    // A click on a check box flips it as well: 0 becomes 1, which the callback records.
    driver::ClickControl(5666);
    EXPECT_EQ(WaitForEvent(), EventControl);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1}));

    // A second, different callback runs as well.
    BindControlCallback(5666, RecordOther);
    driver::ToggleCheckBox(5666);
    Drain();
    // The toggle turns 1 into 0; RecordBox and then RecordOther run for the one event, giving 0
    // and -1 in binding order.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 0, -1}));
}

TEST_F(Events, CallbacksRunInsideDialogsAndOnlyOnce) {
    CreateCheckBox(5666, 530, 390, 17, 17, "");
    BindControlCallback(5666, RecordBox);
    driver::ToggleCheckBox(5666);
    driver::AnswerNextMessageBox(true);
    // The box went from 0 to 1, and the dialog pumps messages while it is shown.
    EXPECT_TRUE(ShowMessageBox("Question", "Overwrite file?"));
    // The dialog's message pump ran the callback; the event is still for the program to fetch.
    EXPECT_EQ(seen, std::vector<std::int64_t>{1});
    EXPECT_EQ(driver::PendingEvents(), 1u);
    EXPECT_EQ(PollForEvent(0), EventControl);
    // Fetching the event does not run the callback a second time.
    EXPECT_EQ(seen, std::vector<std::int64_t>{1});

    driver::ToggleCheckBox(5666);
    ShowNotice("Note", "done");
    ShowOpenFileDialog("Open", "", "PNG|*.png");
    // The box went back to 0; two dialogs pumped messages, yet only one entry was added.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 0}));
}

TEST_F(Events, ACallbackMayReplaceItsOwnControl) {
    CreateCheckBox(5666, 530, 390, 17, 17, "");
    BindControlCallback(5666, ReplaceSelf);
    driver::ToggleCheckBox(5666);
    driver::ToggleCheckBox(5666);  // a second click on the same box, queued before the program looked
    EXPECT_EQ(PollForEvent(0), EventControl);
    // Both toggles (0 to 1 to 0) happened before the poll, so the first callback reads 0.
    EXPECT_EQ(seen, std::vector<std::int64_t>{0});
    // The replacement dropped the old box's queued click and has no binding.
    EXPECT_EQ(PollForEvent(0), EventNone);
    EXPECT_EQ(GetControlValue(5666), 0);
    // Only the replacement box is left under the frame.
    EXPECT_EQ(FrameTitled("Main")->findChildren<QCheckBox*>().size(), 1);
}

TEST_F(Events, HiddenControlsCannotBeClicked) {
    CreatePushButton(9997, 836, 405, 86, 21, "LOAD IMAGE");
    SetControlHidden(9997, true);
    driver::ClickControl(9997);
    // A hidden control queues nothing when clicked.
    EXPECT_EQ(driver::PendingEvents(), 0u);
}

class ScrollBars : public Events {
protected:
    void SetUp() override {
        Events::SetUp();
        // Range 0 to 100 with a page of 20; RecordLevel records each position the bar reports.
        CreateScrollBar(502, 5, 406, 250, 20, 0, 100, 20);
        BindControlCallback(502, RecordLevel);
    }
};

TEST_F(ScrollBars, RangeRunsToMaximumLessPagePlusOne) {
    auto* bar = FrameTitled("Main")->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    // 81 is 100 - 20 + 1, the highest position at which a full page still fits the range.
    EXPECT_EQ(bar->maximum(), 81);
    EXPECT_EQ(bar->pageStep(), 20);

    // The program sets positions clamped and silently.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{38, 38}, {100, 81}, {81, 81}, {-5, 0}};
    for (auto [asked, got] : cases) {
        SetControlValue(502, asked);
        EXPECT_EQ(GetControlValue(502), got) << asked;
        EXPECT_EQ(bar->value(), got) << asked;
    }
    EXPECT_EQ(driver::PendingEvents(), 0u);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ScrollBars, DraggingReportsEveryPositionUpToTheLast) {
    SetControlValue(502, 38);
    driver::MoveScrollBar(502, 100);
    // One event per step from 38: positions 39 to 81 make 43 events, since the target 100 is
    // clamped to 81.
    EXPECT_EQ(driver::PendingEvents(), 81u - 38u);
    Drain();
    std::vector<std::int64_t> expected;
    for (std::int64_t p = 39; p <= 81; ++p) expected.push_back(p);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(GetControlValue(502), 81);

    seen.clear();
    driver::MoveScrollBar(502, 78);
    driver::MoveScrollBar(502, 80);  // back again before the program looked
    Drain();
    // 81 down to 78 gives 80, 79, 78; going back up gives 79, 80.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{80, 79, 78, 79, 80}));
    EXPECT_EQ(GetControlValue(502), 80);
}

TEST_F(ScrollBars, ArrowsStepOneTroughStepsAPage) {
    SetControlValue(502, 70);
    driver::ScrollBarArrow(502, +1);
    driver::ScrollBarPage(502, +1);   // 71 + 20 stops at 81
    driver::ScrollBarArrow(502, +1);  // at the end: no move, no event
    driver::ScrollBarPage(502, -1);
    driver::ScrollBarArrow(502, -1);
    // Arrow to 71, page to 81 (91 clamped), arrow at the end does nothing, page down to 61, arrow
    // down to 60: four moves.
    EXPECT_EQ(driver::PendingEvents(), 4u);
    Drain();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{71, 81, 61, 60}));
    EXPECT_EQ(GetControlValue(502), 60);
}

TEST_F(ScrollBars, ReplacingTheBarDropsItsEventsAndBindings) {
    // Queues ten moves, from 0 to 10.
    driver::MoveScrollBar(502, 10);
    CreateScrollBar(502, 5, 406, 250, 20, 0, 100, 20);
    EXPECT_EQ(driver::PendingEvents(), 0u);
    driver::ScrollBarArrow(502, +1);
    Drain();
    EXPECT_TRUE(seen.empty());
    // The new bar starts at 0, so one arrow step reads 1, and the old binding did not follow it.
    EXPECT_EQ(GetControlValue(502), 1);
}
