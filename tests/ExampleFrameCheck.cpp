// Linked into the presenter example (examples/presenter) with SDL_RenderPresent wrapped: every frame the
// example presents is read back and held against what it draws, a disc of radius 40 in #ff9933 under the
// pointer on #1e222c, and then the next step is fed in: a motion, a resize, a quit. With
// LUMIVANE_EXAMPLE_RESCALE naming a shell command that doubles the display's pixel density (the Wayland
// row runs it against sway), the steps are the first frame, that command, and the frame at twice the
// pixels. A frame that differs ends the run with status 1 and a line naming the step and the pixel; a run
// that reaches the quit ends with the example's own status.
#include <SDL3/SDL.h>

#include <cstdlib>
#include <iostream>
#include <span>

#include "harness/Patience.h"

namespace {

struct Colour {
    Uint8 r, g, b;
};
constexpr Colour background{0x1e, 0x22, 0x2c};
constexpr Colour disc{0xff, 0x99, 0x33};

struct Probe {
    int x, y;
    Colour colour;
};

struct Step {
    const char* name;
    int width, height;  // the frame the step looks for
    Probe probes[3];
    void (*next)(SDL_Window*);  // what the user does once the frame is right
};

void pushMotion(SDL_Window* window) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = 100;
    e.motion.y = 100;
    SDL_PushEvent(&e);
}

void resize(SDL_Window* window) {
    SDL_SetWindowSize(window, 400, 300);
}

void rescale(SDL_Window*) {
    if (std::system(std::getenv("LUMIVANE_EXAMPLE_RESCALE")) != 0) {
        std::cerr << "FAIL the command that changes the density failed" << std::endl;
        std::_Exit(1);
    }
}

void quit(SDL_Window*) {
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&e);
}

// Away from the disc's antialiased rim, and on both sides of where it was.
const Step sizeSteps[] = {
    {"the first frame, drawn whole",
     640,
     480,
     {{330, 250, disc}, {5, 5, background}, {639, 479, background}},
     pushMotion},
    {"the disc under the pointer, its old place cleared",
     640,
     480,
     {{100, 100, disc}, {320, 240, background}, {600, 50, background}},
     resize},
    {"a smaller window, drawn whole at its new size",
     400,
     300,
     {{110, 90, disc}, {399, 299, background}, {300, 200, background}},
     quit},
};
// The same window of 640x480 coordinates, and the disc where it started, at one pixel and at two.
const Step densitySteps[] = {
    {"the first frame, one pixel per coordinate",
     640,
     480,
     {{330, 250, disc}, {5, 5, background}, {639, 479, background}},
     rescale},
    {"the same window at twice the density, drawn whole",
     1280,
     960,
     {{660, 500, disc}, {5, 5, background}, {1279, 959, background}},
     quit},
};
const std::span<const Step> steps = std::getenv("LUMIVANE_EXAMPLE_RESCALE") != nullptr
                                        ? std::span<const Step>(densitySteps)
                                        : std::span<const Step>(sizeSteps);
const int stepCount = static_cast<int>(steps.size());
// Frames the window system may take to deliver a step's events before the frame shows them.
const int framesPerStep = patient(60);

int step = 0;
int framesThisStep = 0;

[[noreturn]] void fail(const std::string& line) {
    std::cerr << "FAIL " << steps[step].name << ": " << line << std::endl;
    std::_Exit(1);
}

// Whether the frame about to be presented is the one the step looks for; a frame of the right size that
// shows anything else fails the run.
bool frameIsRight(SDL_Renderer* renderer) {
    const Step& s = steps[step];
    SDL_Surface* frame = SDL_RenderReadPixels(renderer, nullptr);
    if (frame == nullptr) {
        fail(std::string("no read-back: ") + SDL_GetError());
    }
    const bool sized = frame->w == s.width && frame->h == s.height;
    for (const Probe& p : s.probes) {
        Uint8 r = 0, g = 0, b = 0, a = 0;
        if (!sized || !SDL_ReadSurfacePixel(frame, p.x, p.y, &r, &g, &b, &a)) {
            continue;
        }
        if (r != p.colour.r || g != p.colour.g || b != p.colour.b) {
            SDL_DestroySurface(frame);
            fail("pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is " + std::to_string(r) + "," +
                 std::to_string(g) + "," + std::to_string(b) + ", not " + std::to_string(p.colour.r) + "," +
                 std::to_string(p.colour.g) + "," + std::to_string(p.colour.b));
        }
    }
    SDL_DestroySurface(frame);
    return sized;
}

}  // namespace

extern "C" {

bool __real_SDL_RenderPresent(SDL_Renderer* renderer);

bool __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    if (step < stepCount) {
        if (frameIsRight(renderer)) {
            steps[step].next(SDL_GetRenderWindow(renderer));
            ++step;
            framesThisStep = 0;
        } else if (++framesThisStep > framesPerStep) {
            fail("no frame of " + std::to_string(steps[step].width) + "x" + std::to_string(steps[step].height) +
                 " in " + std::to_string(framesPerStep) + " frames");
        }
    }
    return __real_SDL_RenderPresent(renderer);
}

}  // extern "C"
