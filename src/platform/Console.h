// The console a failure line is written to. A Windows console program started from Explorer or a shortcut
// gets a console window made for it alone, which would stay beside its own window and close with it, taking
// the lines with it: there the program lets that console go and shows its failure lines in a message box.
// Started from a terminal, or on any other system, nothing changes.
#pragma once

// Lets go of a console that was made for this process alone, and keeps what is written to std::cerr from
// then on. True when it did (only ever on Windows).
bool releaseOwnConsole();

// Shows `advice` (plain words on what to try), then what was written to std::cerr since releaseOwnConsole(),
// in a message box titled as the window, and returns when the user has closed it. Does nothing when the
// console was kept or nothing was written.
void showReleasedConsoleLines(const char* title, const char* advice);
