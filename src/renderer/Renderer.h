// The frame presenter: gives each frame a Cairo context that draws straight into the pixels of an SDL
// surface, then uploads those pixels into a streaming texture and presents them. A library of its own
// (lumivane_renderer, linking SDL3 and Cairo alone); this header is all a program that uses it needs, and
// examples/ holds one that does.
//
// Damage: a frame need only draw and upload the pixels that can differ from the frame before. The caller
// says which rectangles those are before it begins the frame; the context is clipped to exactly them, so
// nothing outside them is touched, and only they are uploaded (as fewer, larger rectangles where that is
// cheaper), so the texture stays a copy of the surface. Buffers that are new (at start-up, after a resize
// or a device reset) hold nothing yet: their first frame is drawn and uploaded whole, whatever the caller
// said. The present is always whole.
//
// The buffers have a cap: the renderer's largest texture (SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER) on
// each side, and maxBufferPixels in all, so that a huge window cannot take gigabytes or meet a small
// board's out-of-memory killer. A frame past the cap is drawn at the largest size of its shape that fits
// (Cairo's device scale maps the caller's pixels onto it), uploaded whole and scaled up over the window,
// and the presenter says so once, on standard error.
#pragma once

#include <SDL3/SDL.h>
#include <cairo.h>

#include <vector>

#include "renderer/Box.h"

class Renderer {
public:
    // Stores the borrowed SDL renderer and the size; allocates nothing until init().
    Renderer(SDL_Renderer* sdlRenderer, int width, int height);
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the surface, the Cairo surface and context over its memory, and the texture. A failure prints
    // the failing step's line to standard error and gives false.
    bool init();
    // Rebuilds every buffer at a new size; the same size changes nothing. A failure is reported as init()
    // reports it; what was built before it stays until the next rebuild, frames are skipped while
    // beginFrame() gives null.
    bool resize(int width, int height);
    // Rebuilds every buffer at the current size, for when the render device has freed the texture's
    // contents; reported as resize() reports it.
    bool rebuild();
    // Adds a rectangle, in pixels, to what the next frame draws and uploads; the buffers' edges cut it.
    void damage(const SDL_Rect& rect);
    // The next frame is drawn and uploaded whole.
    void damageAll();
    // The context to draw this frame with, clipped to the frame's damage, or null while no drawing surface
    // exists. Its source, line width, font, matrix and path are as the last frame left them.
    cairo_t* beginFrame();
    // Uploads the damaged pixels into the texture, presents the whole texture and starts the next frame's
    // damage empty.
    void endFrame();

    // The frame's size in pixels, as the caller gave it; the buffers may be smaller (the cap, above).
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    // The one seam: lets the tests look at the buffers themselves (harness/RendererPeer.h).
    friend struct RendererTestPeer;

    void cleanup();
    bool createSurfaces();
    // The two halves of endFrame().
    void upload();
    void present();
    void clipToDamage();

    SDL_Renderer* sdlRenderer_;
    int width_;
    int height_;
    SDL_Surface* sdlSurface_ = nullptr;
    SDL_Texture* sdlTexture_ = nullptr;
    cairo_surface_t* cairoSurface_ = nullptr;
    cairo_t* cairoContext_ = nullptr;
    std::vector<SDL_Rect> damage_;   // this frame's rectangles, inside the buffers
    std::vector<SDL_Rect> uploads_;  // what goes up of them
    bool damagedAll_ = true;         // this frame is drawn and uploaded whole
    bool capped_ = false;            // the buffers are smaller than the frame: every frame is whole
    bool saidCapped_ = false;        // the line about the cap has been printed
};

// --- The buffers' cap -------------------------------------------------------------------------------------

// The most pixels one buffer may hold: 64 MiB of 4-byte pixels (4096x4096). The surface, the texture and
// the window's own copy then take about 192 MiB at most, which a board of 1 GiB (a Raspberry Pi 4) can
// spare; a 5K screen's 14.7 million pixels still fit.
inline constexpr long long maxBufferPixels = 4096LL * 4096;

// The size of the buffers for a width x height frame: the frame's own where it fits, else the largest of
// its shape (each side scaled by the same factor, rounded down, at least 1) within maxTexture on each side
// (0: no such limit) and maxBufferPixels in all.
SDL_Point fitBuffers(int width, int height, int maxTexture);

// --- Damage in pixels -----------------------------------------------------------------------------------
// What a caller needs to turn where its drawing paints into the rectangles it passes to damage().

// The pixels a box drawn at `scale` pixels per unit can touch, rounded outwards, with a margin for
// antialiasing.
SDL_Rect toPixels(const Box& region, double scale);

// Cairo draws a layer cut by a clip edge a little differently from the same layer uncut (an antialiased
// edge near the cut, a gradient stepped from where the clip starts). So this grows and unites `rects` until
// each of `layers` lies whole inside one of them or outside all, and the rectangles holding a layer neither
// overlap nor touch any other, since Cairo splits rectangles that overlap or touch into bands.
void keepLayersWhole(std::vector<SDL_Rect>& rects, const std::vector<SDL_Rect>& layers);

// What one SDL_UpdateTexture costs beyond its pixels, as a number of pixels: two rectangles are uploaded as
// their union when that adds fewer pixels than this (docs/performance.md has the measurement).
inline constexpr long long perUploadPixels = 4096;

// The rectangles to upload of `damage` in a `width` x `height` frame, united where one upload of a union
// costs less than one of each part; false, with none, where one whole upload costs less still.
bool planUploads(const std::vector<SDL_Rect>& damage, int width, int height, std::vector<SDL_Rect>& uploads);
