// The start-up benchmark's yardstick: the least an SDL program can do to show a frame. It opens a window of
// the program's size and flags, lets SDL choose the renderer, presents one cleared frame, writes the
// monotonic clock in nanoseconds to standard output and ends at once, as the measured program does.
#include <SDL3/SDL.h>

#include "Clock.h"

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
    bench::reportPresentedAndExit(SDL_RenderPresent(renderer));
}
