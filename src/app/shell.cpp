// Placeholder until the shell lands.
#include "app/shell.h"

#include <cstdlib>

#include "app/state.h"

void StartProgram() {
    ZeroProgramState();
    SetStartupValues();
    EndProgram();
}

void EndProgram() { std::exit(0); }
