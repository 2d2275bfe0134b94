// The window's icon at several sizes on X11. SDL 3.2's X11 driver writes only one image into _NET_WM_ICON,
// which window managers then scale for their title bars, task lists and switchers alike.
#pragma once

#include <SDL3/SDL.h>

#include <vector>

// Under SDL's X11 driver, replaces the window's _NET_WM_ICON with every image given (square,
// SDL_PIXELFORMAT_ARGB8888 with straight alpha, as the property wants), so the window manager picks the
// nearest size. Does nothing elsewhere; true when the property was written.
bool setX11WindowIcons(SDL_Window* window, const std::vector<SDL_Surface*>& images);
