// The start-up benchmark's yardstick: the least an SDL program can do to show a frame. It opens a window of
// the program's size and flags, lets SDL choose the renderer, presents one cleared frame, writes the
// monotonic clock in nanoseconds to standard output and ends at once, as the measured program does.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main() {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Lumivane", 800, 600, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    if (renderer == nullptr) {
        return 1;
    }
    SDL_RenderClear(renderer);
    const bool presented = SDL_RenderPresent(renderer);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(presented ? 0 : 1);
}
