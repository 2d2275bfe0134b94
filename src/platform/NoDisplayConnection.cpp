// The display-loss checks where SDL has neither an X11 nor a Wayland driver (Windows): the window system's
// own loss reaches the program as SDL reports it there.
#include "platform/DisplayConnection.h"

bool reportLostX11Display() {
    return false;
}

bool waylandDisplayLost() {
    return false;
}
