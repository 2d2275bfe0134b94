// The SDL session the presenting benchmarks run in, and the clock the start-up programs report in.
#include "Bench.h"

#include <ctime>

namespace bench {

SdlWindow::SdlWindow(int width, int height, RenderPath path) {
    // Without this hint SDL backs a software renderer's window with a GL texture, which costs the software
    // path 10 to 30 times more under the offscreen driver.
    // SDL's Wayland driver has no plain framebuffer, so there the software renderer keeps the GL-backed one.
    if (path == RenderPath::Software) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    if (isWayland(path)) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "wayland", SDL_HINT_OVERRIDE);
    } else {
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        error_ = SDL_GetError();
        return;
    }
    window_ = SDL_CreateWindow("Lumivane benchmark", width, height, 0);
    if (window_ == nullptr) {
        error_ = SDL_GetError();
        return;
    }
    const bool software = path == RenderPath::Software || path == RenderPath::WaylandSoftware;
    renderer_ = SDL_CreateRenderer(window_, software ? "software" : nullptr);
    if (renderer_ == nullptr) {
        error_ = SDL_GetError();
    }
}

SdlWindow::~SdlWindow() {
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_Quit();
}

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace bench
