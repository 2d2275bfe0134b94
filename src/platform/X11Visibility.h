// Unseen windows that SDL 3.2's X11 driver does not report. A tiling window manager (i3) withdraws a window
// on another workspace (WM_STATE Withdrawn) rather than minimising it, and an X server without a
// compositor says a window is covered whole only to clients that asked for visibility events, which SDL
// does not ask for. Both reach the program as SDL's own window events, so that the frame loop idles as it
// does for a minimised window.
#pragma once

#include <SDL3/SDL.h>

// Under SDL's X11 driver, watches the window: WM_STATE Withdrawn or Iconic becomes SDL_EVENT_WINDOW_HIDDEN
// and Normal SDL_EVENT_WINDOW_SHOWN; VisibilityNotify FullyObscured becomes SDL_EVENT_WINDOW_OCCLUDED and
// any other visibility SDL_EVENT_WINDOW_EXPOSED. Call again after each creation of an SDL renderer: the GL
// renderer makes the X window anew, and the new one must ask for visibility events too. Does nothing under
// other video drivers. True when the watch is in place.
bool watchX11Visibility(SDL_Window* window);
