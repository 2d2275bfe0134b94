// Outside Windows the window system places new windows itself: no other instance's window is looked for.
#include "platform/OtherInstances.h"

std::vector<SDL_Point> otherInstanceFrameCorners(SDL_Window*) {
    return {};
}
