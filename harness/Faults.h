// A link-time seam for tests: the test programs are linked with --wrap for the SDL and Cairo calls below, so
// a test can make the next such call fail, and can count how often some were made, with no hook in the
// program's own code.
#pragma once

#include <functional>

namespace Faults {

enum class Call {
    SdlInit,
    CreateWindow,
    CreateRenderer,
    ShowWindow,
    CreateSurface,
    CreateCairoSurface,
    CreateCairoContext,
    CreateTexture,
};

// Makes the next call of that kind fail as the library itself would report it.
void failNext(Call call);
// Makes the window system look like a high-density or scaled display, which SDL's headless drivers never
// are: windows get `pixelDensity` pixels per window coordinate, and displays report `contentScale`.
void simulateDisplay(float pixelDensity, float contentScale);

// Runs `action` each time the program waits for an event (SDL_WaitEvent), just before the wait: where a test
// plays the window system, whose events end the wait. And `action` after each present.
void whenWaiting(std::function<void()> action);
void afterPresenting(std::function<void()> action);

// Forgets pending failures, the simulated display and the actions, and zeroes the counters.
void reset();

int sdlQuitCalls();
int presentCalls();
// Waits for an event so far.
int waits();
// Surfaces, textures, Cairo surfaces and contexts created so far.
int buffersCreated();
// Texture uploads of part of a texture, and of a whole one.
int partialUploads();
int wholeUploads();
// SDL renderers created so far.
int renderersCreated();

}  // namespace Faults
