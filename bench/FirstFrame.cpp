// Linked into the program's own entry point for the start-up benchmark: the first SDL_RenderPresent
// writes the monotonic clock, in nanoseconds, to standard output and ends the process at once, so the time
// from exec to the first presented frame can be read from outside.
#include <SDL3/SDL.h>

#include "Clock.h"

extern "C" {

bool __real_SDL_RenderPresent(SDL_Renderer* renderer);

bool __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    bench::reportPresentedAndExit(__real_SDL_RenderPresent(renderer));
}

}  // extern "C"
