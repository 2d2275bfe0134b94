// Draws frames at 800x600 for callgrind to count instructions in: `draw` counts the drawing alone, into a
// Cairo image surface; `frame` counts drawing plus the presenter's upload and present on SDL's software
// renderer under the offscreen video driver. Only the measured frames are collected; the warm-up frames
// before them fill the font and glyph caches, which a running program has long filled.
#include <SDL3/SDL.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drawing/Scene.h"
#include "renderer/Renderer.h"

namespace {

constexpr int width = 800, height = 600;
constexpr int warmUpFrames = 3;
constexpr int measuredFrames = 10;

float frameTime(int frame) {
    return 1.0f + 0.016f * static_cast<float>(frame);
}

}  // namespace

int main(int argc, char** argv) {
    const bool present = argc == 2 && std::strcmp(argv[1], "frame") == 0;
    if (argc != 2 || (!present && std::strcmp(argv[1], "draw") != 0)) {
        std::fprintf(stderr, "usage: lumivane-frame-instructions draw|frame\n");
        return 2;
    }
    CircleButton button;
    placeButton(button, width, height);

    if (!present) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        for (int frame = 0; frame < warmUpFrames + measuredFrames; ++frame) {
            if (frame == warmUpFrames) {
                CALLGRIND_TOGGLE_COLLECT;
            }
            drawFrame(cr, {width, height, 1.0, frameTime(frame), button});
            cairo_surface_flush(surface);
        }
        CALLGRIND_TOGGLE_COLLECT;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    } else {
        setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            return 1;
        }
        SDL_Window* window = SDL_CreateWindow("Lumivane", width, height, 0);
        SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (sdl == nullptr) {
            return 1;
        }
        {
            Renderer renderer(sdl, width, height);
            if (!renderer.init()) {
                return 1;
            }
            for (int frame = 0; frame < warmUpFrames + measuredFrames; ++frame) {
                if (frame == warmUpFrames) {
                    CALLGRIND_TOGGLE_COLLECT;
                }
                renderer.damageAll();
                drawFrame(renderer.beginFrame(), {width, height, 1.0, frameTime(frame), button});
                renderer.endFrame();
            }
            CALLGRIND_TOGGLE_COLLECT;
        }
        SDL_DestroyRenderer(sdl);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    std::printf("%d\n", measuredFrames);
    return 0;
}
