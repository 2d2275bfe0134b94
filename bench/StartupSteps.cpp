// Where the start-up time goes: the program's start-up steps one by one, each timed, in one process. An
// empty clear and present (all the bare SDL yardstick does after opening its renderer) comes first, so the
// later lines are what Lumivane adds on top of it.
#include <SDL3/SDL.h>

#include <cstdio>

#include "Clock.h"
#include "drawing/Drawing.h"
#include "drawing/Scene.h"
#include "drawing/SceneLayout.h"
#include "renderer/Renderer.h"

namespace {

class Steps {
public:
    void mark(const char* step) {
        std::printf("  %-44s %7.2f ms\n", step, bench::secondsSince(last_) * 1e3);
        last_ = bench::Clock::now();
    }

private:
    bench::Clock::time_point last_ = bench::Clock::now();
};

}  // namespace

int main() {
    Steps steps;
    std::printf("start-up steps at 800x600 (SDL_VIDEO_DRIVER=%s):\n", SDL_getenv("SDL_VIDEO_DRIVER"));
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        return 1;
    }
    steps.mark("SDL_Init");
    SDL_Window* window = SDL_CreateWindow("Lumivane", 800, 600, SDL_WINDOW_RESIZABLE);
    steps.mark("SDL_CreateWindow");
    SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    if (sdl == nullptr) {
        return 1;
    }
    steps.mark(SDL_GetRendererName(sdl));
    SDL_RenderClear(sdl);
    SDL_RenderPresent(sdl);
    steps.mark("an empty clear and present");
    {
        Renderer renderer(sdl, 800, 600);
        if (!renderer.init()) {
            return 1;
        }
        steps.mark("presenter init (surface, Cairo, texture)");
        CircleButton button;
        placeButton(button, 800, 600);
        cairo_t* cr = renderer.beginFrame();
        const SceneLayout::Text heading = SceneLayout::heading(800);
        Drawing::drawText(cr, heading.text, heading.x, heading.y, heading.size);
        steps.mark("first text draw (font configuration)");
        drawFrame(cr, {800, 600, 1.0, 0.0f, button});
        cairo_surface_flush(cairo_get_target(cr));
        steps.mark("first whole frame drawn");
        renderer.endFrame();
        steps.mark("first endFrame (upload, copy, present)");
        drawFrame(cr, {800, 600, 1.0, 0.016f, button});
        cairo_surface_flush(cairo_get_target(cr));
        steps.mark("second whole frame drawn");
        renderer.endFrame();
        steps.mark("second endFrame");
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
