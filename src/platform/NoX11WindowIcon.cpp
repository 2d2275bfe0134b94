// setX11WindowIcons() where SDL has no X11 driver (Windows): the window takes the program's icon resource.
#include "platform/X11WindowIcon.h"

bool setX11WindowIcons(SDL_Window* /*window*/, const std::vector<SDL_Surface*>& /*images*/) {
    return false;
}
