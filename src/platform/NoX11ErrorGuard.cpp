// guardAgainstX11FrameRace() where SDL has no X11 driver (Windows): there is no Xlib to guard.
#include "platform/X11ErrorGuard.h"

bool guardAgainstX11FrameRace() {
    return false;
}
