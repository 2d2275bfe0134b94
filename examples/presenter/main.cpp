// The presenter on its own, in the shape of SDL's examples: init, events, one frame, quit. A disc follows
// the pointer over a plain background; each frame tells the presenter where the disc was and where it is
// now, so only those pixels are drawn and uploaded, and the presenter is rebuilt whenever the window's
// pixel size changes (a resize, or a move to a display of another pixel density).
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <cairo.h>

#include <iostream>
#include <memory>
#include <numbers>

#include "renderer/Renderer.h"

namespace {

constexpr double discRadius = 40;  // window coordinates

struct Example {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<Renderer> presenter;
    float pixelDensity = 1;  // pixels per window coordinate
    double discX = 320, discY = 240;
    Box drawnDisc{0, 0, 0, 0};  // where the last frame drew the disc, window coordinates
};

Box discBox(double x, double y) {
    return {x - discRadius, y - discRadius, x + discRadius, y + discRadius};
}

// Colours as bytes, the way a design gives them.
void setColour(cairo_t* cr, int r, int g, int b) {
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

}  // namespace

SDL_AppResult SDL_AppInit(void** state, int, char**) {
    auto* app = new Example;
    *state = app;
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::cerr << "Failed to initialize SDL: " << SDL_GetError() << std::endl;
        return SDL_APP_FAILURE;
    }
    if (!SDL_CreateWindowAndRenderer("Presenter example", 640, 480,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY, &app->window,
                                     &app->sdlRenderer)) {
        std::cerr << "Failed to create window: " << SDL_GetError() << std::endl;
        return SDL_APP_FAILURE;
    }
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(app->window, &w, &h);
    app->pixelDensity = SDL_GetWindowPixelDensity(app->window);
    app->presenter = std::make_unique<Renderer>(app->sdlRenderer, w, h);
    // The presenter prints what failed; a new presenter's first frame is drawn whole.
    return app->presenter->init() ? SDL_APP_CONTINUE : SDL_APP_FAILURE;
}

SDL_AppResult SDL_AppEvent(void* state, SDL_Event* event) {
    auto* app = static_cast<Example*>(state);
    switch (event->type) {
    case SDL_EVENT_QUIT:
        return SDL_APP_SUCCESS;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        // New buffers at the new size, drawn whole; a failure skips frames until a size that works. The
        // density may have changed alone, and with it the scale: the next frame is drawn whole either way.
        app->pixelDensity = SDL_GetWindowPixelDensity(app->window);
        app->presenter->resize(event->window.data1, event->window.data2);
        app->presenter->damageAll();
        break;
    case SDL_EVENT_MOUSE_MOTION:
        app->discX = event->motion.x;
        app->discY = event->motion.y;
        break;
    default:
        break;
    }
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppIterate(void* state) {
    auto* app = static_cast<Example*>(state);
    Renderer& presenter = *app->presenter;
    // The damage: the disc where it was and where it is, in pixels.
    const Box disc = discBox(app->discX, app->discY);
    presenter.damage(toPixels(app->drawnDisc, app->pixelDensity));
    presenter.damage(toPixels(disc, app->pixelDensity));
    cairo_t* cr = presenter.beginFrame();
    if (cr == nullptr) {
        return SDL_APP_CONTINUE;
    }
    // The whole frame is drawn every time; the clip keeps every pixel outside the damage as it was.
    cairo_save(cr);
    cairo_scale(cr, app->pixelDensity, app->pixelDensity);
    setColour(cr, 0x1e, 0x22, 0x2c);
    cairo_paint(cr);
    setColour(cr, 0xff, 0x99, 0x33);
    cairo_arc(cr, app->discX, app->discY, discRadius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_restore(cr);
    presenter.endFrame();
    app->drawnDisc = disc;
    SDL_Delay(16);
    return SDL_APP_CONTINUE;
}

void SDL_AppQuit(void* state, SDL_AppResult) {
    auto* app = static_cast<Example*>(state);
    // The presenter borrows the SDL renderer: it goes first.
    app->presenter.reset();
    SDL_DestroyRenderer(app->sdlRenderer);
    SDL_DestroyWindow(app->window);
    delete app;
}
