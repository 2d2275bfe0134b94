// Windows: a console whose process list holds this process alone was made for it (Explorer, a shortcut, a
// program that starts it with a console of its own); a terminal's console also lists the shell. Only a
// console that standard error really writes to counts: output redirected to a file or pipe is read there.
#include "platform/Console.h"

#include <SDL3/SDL.h>
#include <windows.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// What std::cerr writes into once the console is gone. Never destroyed: std::cerr is flushed after every
// static object has gone.
std::stringbuf& keptLines() {
    static auto* lines = new std::stringbuf;
    return *lines;
}

bool released = false;

}  // namespace

bool releaseOwnConsole() {
    DWORD processes[2];
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleProcessList(processes, 2) != 1 || error == nullptr || error == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(error, &mode)) {
        return false;
    }
    // Detaching closes the console window, since no other process is attached to it.
    if (!FreeConsole()) {
        return false;
    }
    std::cerr.rdbuf(&keptLines());
    released = true;
    return true;
}

void showReleasedConsoleLines(const char* title, const char* advice) {
    std::string lines = keptLines().str();
    if (!released || lines.empty()) {
        return;
    }
    while (!lines.empty() && (lines.back() == '\n' || lines.back() == '\r')) {
        lines.pop_back();
    }
    // Windows' own message box, whatever SDL_VIDEO_DRIVER names (a wrong name may be the very failure).
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "windows", SDL_HINT_OVERRIDE);
    const std::string text = std::string(advice) + "\n\n" + lines;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text.c_str(), nullptr);
}
