/*
 * Entry point: hands control to StartProgram, then returns zero.
 */
#include "app/shell.h"

int main() {
    StartProgram();
    return 0;
}
