#include <gtest/gtest.h>

#include "state/state.h"

TEST(ProgramState, StartupValuesOverZeroFill) {
    State.PaletteCount = 99;
    State.PaletteTable[5][2] = 7;
    ZeroProgramState();
    SetStartupValues();
    EXPECT_EQ(State.PaletteCount, 0);
    EXPECT_EQ(State.PaletteTable[5][2], 0);
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(State.LightLevel, 38);
    EXPECT_EQ(State.DitheringLevel, 1);
    EXPECT_EQ(State.MainWindowX, -1);
    EXPECT_EQ(State.MainWindowWidth, 1027);
    EXPECT_EQ(State.MainWindowHeight, 515);
    EXPECT_EQ(State.SwapMode, 1);
    EXPECT_TRUE(State.PaletteTitle.empty());
}
