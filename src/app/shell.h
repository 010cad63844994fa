// The application shell: start-up and end, the main window with its menu, the event loop
// and its commands, and the two information windows.
#pragma once

#include <cstdint>

// The process entry: start-up, then the main window until the program ends.
[[noreturn]] void StartProgram();
// The end sequence: releases windows, files and images and ends the process with code 0.
[[noreturn]] void EndProgram();

// Start-up without the window: zero-filled state, platform, picture formats, start-up
// values and the 44 interface images. StartProgram runs this first.
void PrepareProgram();

// Builds the main window and runs the event loop for good.
[[noreturn]] void RunMainWindow();

// Opens window 0 anew (closing the old one) with its menu, controls, marks and markers,
// all drawn from the program-wide state. A rebuild (an earlier build's window still open)
// keeps the palette choice and the Resolution mark that the old menu carried.
void BuildMainWindow();

// One pass of the event loop: fetch one event (waiting briefly when none is pending),
// keep the effect boxes and panels in step, grey the menu items, act on the event and
// store the window's geometry. A close request or "Quit " ends the program from here.
void RunMainLoopPass();

// The About windows. Each runs its own loop until it is closed, closes its window and
// returns true: a request to rebuild the main window.
[[nodiscard]] bool ShowSpecificationsWindow();
[[nodiscard]] bool ShowAuthorsWindow();
