// Outside Windows a program always writes to the terminal or file its parent gave it: the console stays.
#include "platform/Console.h"

bool releaseOwnConsole() {
    return false;
}

void showReleasedConsoleLines(const char*, const char*) {}
