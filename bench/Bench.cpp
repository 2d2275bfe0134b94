// The SDL session the presenting benchmarks run in.
#include "Bench.h"

#include "renderer/Renderer.h"

namespace bench {

SdlWindow::SdlWindow(FrameSize size, RenderPath path) {
    // Without this hint SDL backs a software renderer's window with a GL texture, which costs the software
    // path 10 to 30 times more under the offscreen driver. Under Wayland the GL-backed one is all there is.
    if (path.software && !path.wayland) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    if (path.wayland) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "wayland", SDL_HINT_OVERRIDE);
    } else {
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    }
    if (SDL_Init(SDL_INIT_VIDEO)) {
        window_ = SDL_CreateWindow("Lumivane benchmark", size.width, size.height, 0);
    }
    if (window_ != nullptr) {
        renderer_ = SDL_CreateRenderer(window_, path.software ? "software" : nullptr);
    }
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
    // The video subsystem alone, counted: two windows side by side (DamageBench) each hold it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool starts(RenderPath path) {
    SdlWindow window({800, 600}, path);
    Renderer renderer(window.renderer(), 800, 600);
    return window.renderer() != nullptr && renderer.init();
}

}  // namespace bench
