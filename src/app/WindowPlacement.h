// Where the program's window opens: inside the usable area of its display (clear of panels and task bars),
// and not exactly over a window another running Lumivane already has there. The geometry is plain
// arithmetic on rectangles; placeWindow() reads and moves a real SDL window with it.
#pragma once

#include <SDL3/SDL.h>

#include <vector>

// How thick the window system's decorations are on each side of the window's content.
struct FrameBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The content size to use: the wanted one, shrunk where the content and its decorations would not fit the
// usable area (never below one pixel).
SDL_Point fittedSize(SDL_Point wanted, const SDL_Rect& usable, const FrameBorders& borders);

// Where the outer frame's top-left corner goes: the wanted corner moved the least that keeps the frame
// inside the usable area (its top-left inside when it is larger), then, while another window's frame has
// that very corner, one step further down and to the right; a step that would leave the area starts again
// at its top-left corner.
SDL_Point placedCorner(SDL_Point wanted, SDL_Point frameSize, const SDL_Rect& usable,
                       const std::vector<SDL_Point>& takenCorners, int step);

// Fits the window into the usable area of its display with the decorations the window system reports now
// (before the window is shown X11 reports none) and, while it is hidden, moves it into that area and off
// other instances' windows. Only what must change is changed, so that a window system that places windows
// itself keeps doing so. The window's minimum size is `minimum`, in window coordinates, where the usable
// area has room for it; where it has not, the minimum gives way to what fits.
void placeWindow(SDL_Window* window, SDL_Point minimum);
