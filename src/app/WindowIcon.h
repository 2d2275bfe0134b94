// The window's own icon, for window systems that show what the program gives them in title bars, task
// lists and switchers (X11). Windows takes the icon group compiled into the program; Wayland compositors
// take the icon named by the installed desktop entry, which the window's application id points at, unless
// they offer the xdg-toplevel-icon protocol, where SDL hands them these images.
#pragma once

#include <SDL3/SDL.h>

// The sizes drawn: those of the installed icon theme up to 256 pixels (a window manager shows none larger).
inline constexpr int windowIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Draws the application's icon at every size above and gives it to the window; false where the window
// system takes no icon from the program (SDL's own error says why). Nothing else depends on it.
bool setWindowIcon(SDL_Window* window);
