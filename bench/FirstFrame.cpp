// Linked into the program's own entry point for the start-up benchmark: the first SDL_RenderPresent
// writes the monotonic clock, in nanoseconds, to standard output and ends the process at once, so the time
// from exec to the first presented frame can be read from outside.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

extern "C" {

bool __real_SDL_RenderPresent(SDL_Renderer* renderer);

bool __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    const bool presented = __real_SDL_RenderPresent(renderer);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(presented ? 0 : 1);
}

}  // extern "C"
