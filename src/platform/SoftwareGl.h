// Choosing the render driver that costs least on a machine without a GPU driver. SDL's default there is its
// OpenGL renderer over a rasteriser that runs on the processor (Mesa's llvmpipe, say), which spends most of
// a frame drawing one whole-window textured quad; SDL's software renderer, presenting through the window
// system's own framebuffer, does the same frame for a fraction of it.
#pragma once

#include <SDL3/SDL.h>

#include <string_view>

// Whether an OpenGL GL_RENDERER string names a rasteriser that runs on the processor: Mesa's llvmpipe,
// softpipe, swrast and SWR (also under zink, virgl or d3d12), Windows' GDI Generic and Basic Render Driver,
// Apple's Software Renderer and Google's SwiftShader. Letter case does not matter.
bool namesSoftwareRasteriser(std::string_view glRenderer);

// Whether the GL renderer is kept even on a software rasteriser: the user's choice, from the command line.
void keepGlOnSoftwareRasteriser(bool keep);

// Creates the SDL renderer for the window: SDL's choice, except where that is OpenGL or OpenGL ES on a
// software rasteriser. There it is SDL's software renderer, with the window's framebuffer kept off GL
// (SDL_FRAMEBUFFER_ACCELERATION 0, unless the environment sets it), made while the window is still hidden;
// and again the software renderer each time the window gets a renderer anew (after a lost device). SDL's
// choice stands whenever SDL_RENDER_DRIVER names a driver or keepGlOnSoftwareRasteriser(true) was called.
// Where the software renderer cannot start (SDL's Wayland driver has no framebuffer without GL), a GL
// renderer is made again. Null, with SDL's error, when no renderer could be made. Which renderer runs is
// logged in SDL's render category at info priority (SDL_LOGGING=render=info shows it).
SDL_Renderer* createCheapestRenderer(SDL_Window* window);
