// The presenter's one test seam (named in src/renderer/Renderer.h): its buffers, and endFrame() in halves.
#pragma once

#include <vector>

#include "renderer/Renderer.h"

struct RendererTestPeer {
    static SDL_Surface* sdlSurface(const Renderer& r) { return r.sdlSurface_; }
    static SDL_Texture* texture(const Renderer& r) { return r.sdlTexture_; }
    static cairo_surface_t* cairoSurface(const Renderer& r) { return r.cairoSurface_; }
    static cairo_t* context(const Renderer& r) { return r.cairoContext_; }
    // endFrame() in its two halves, for the benchmarks to time each.
    static void upload(Renderer& r) { r.upload(); }
    static void present(Renderer& r) { r.present(); }
    // Whether the frame under way goes up whole (from beginFrame() on), and else what it uploads.
    static bool drawsWhole(const Renderer& r) { return r.damagedAll_; }
    static const std::vector<SDL_Rect>& uploads(const Renderer& r) { return r.uploads_; }
};
