// The windows of other running Lumivane programs, which a new window should not open exactly over. Only
// Windows needs this: SDL centres every new window there, where X11 and Wayland window managers place
// windows themselves.
#pragma once

#include <SDL3/SDL.h>

#include <vector>

// The top-left corners of the outer frames of the visible top-level windows that other processes have with
// the same title as this window, in the coordinates of SDL's window positions. Empty on other systems.
std::vector<SDL_Point> otherInstanceFrameCorners(SDL_Window* window);
