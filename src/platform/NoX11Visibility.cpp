// watchX11Visibility() where SDL has no X11 driver (Windows): SDL reports the window's own states there.
#include "platform/X11Visibility.h"

bool watchX11Visibility(SDL_Window*) {
    return false;
}
