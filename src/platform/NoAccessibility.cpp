// Where no accessibility bridge is built (Windows and the browser for now), the stand-in.
#include "platform/Accessibility.h"

std::unique_ptr<Accessibility> createAccessibility(SDL_Window*) {
    return std::make_unique<NoAccessibility>();
}
