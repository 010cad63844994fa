// The program ends only with exit code 0: on a close request at once, on "Quit ".
#include "shell_fixture.h"

namespace {

using ::testing::ExitedWithCode;

// Ending the program is tested in death tests, because each end path calls exit and would
// otherwise end the test binary itself.
class ProgramEndTest : public ShellTest {
protected:
    // In the threadsafe style, the child re-runs the binary for this one test, so the death-test
    // flag is set before the base SetUp builds the shell state in that child.
    void SetUp() override {
        // Each death test runs in a fresh process of this program.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ShellTest::SetUp();
    }
};

// The endless loop leaves the statement only through an exit, so the test passes only if a pass of
// the loop ends the process with code 0.
TEST_F(ProgramEndTest, CloseRequestEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            driver::RequestClose(0);
            for (;;) RunMainLoopPass();
        },
        ExitedWithCode(0), "");
}

TEST_F(ProgramEndTest, QuitEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            driver::ChooseMenuItem(102);
            for (;;) RunMainLoopPass();
        },
        ExitedWithCode(0), "");
}

// The handlers for the OK button 6050 are registered before each window is opened, so each window
// is dismissed and the main window is rebuilt. Exit code 3 marks a wrong title, which is kept
// apart from the expected code 0.
TEST_F(ProgramEndTest, CloseRequestFromARebuiltWindowEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            RunMainLoopPass();
            WhenControlAppears(6050, [] { driver::ClickControl(6050); });
            driver::ChooseMenuItem(28);
            RunMainLoopPass();
            WhenControlAppears(6050, [] { driver::ClickControl(6050); });
            driver::ChooseMenuItem(27);
            RunMainLoopPass();
            if (driver::WindowTitle(0) != " Mosswick 3.0") std::exit(3);
            driver::RequestClose(0);
            for (;;) RunMainLoopPass();
        },
        ExitedWithCode(0), "");
}

TEST_F(ProgramEndTest, QuitFromARebuiltWindowEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            WhenControlAppears(6050, [] { driver::ClickControl(6050); });
            driver::ChooseMenuItem(27);
            RunMainLoopPass();
            driver::ChooseMenuItem(102);
            for (;;) RunMainLoopPass();
        },
        ExitedWithCode(0), "");
}

// A timer polls every 5 ms while StartProgram runs the real entry. It asks for the close only once
// the loop has stored a position and window 0 is the only window open.
TEST_F(ProgramEndTest, TheProgramEntryRunsUntilTheWindowIsClosed) {
    EXPECT_EXIT(
        {
            // Once the started program's loop has stored the window's place, close it.
            auto* timer = new QTimer();
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, [] {
                if (State.MainWindowX != -1 && driver::OpenWindows() == std::vector<std::int64_t>{0}) {
                    driver::RequestClose(0);
                }
            });
            timer->start();
            StartProgram();
        },
        ExitedWithCode(0), "");
}

}  // namespace
