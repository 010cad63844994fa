// The application shell: start-up, the main window and its event loop, the commands.
#pragma once

[[noreturn]] void StartProgram();
[[noreturn]] void EndProgram();
