// A link-time seam for tests: the test programs are linked with --wrap for the SDL and Cairo calls below, so
// a test can make the next such call fail, and can count how often some were made, with no hook in the
// program's own code.
#pragma once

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

// Forgets pending failures and the simulated display, and zeroes the counters.
void reset();

int sdlQuitCalls();
int presentCalls();
// Surfaces, textures, Cairo surfaces and contexts created so far.
int buffersCreated();
// Texture uploads of part of a texture, and of a whole one.
int partialUploads();
int wholeUploads();
// SDL renderers created so far.
int renderersCreated();

}  // namespace Faults
