// The frame presenter: gives each frame a Cairo context that draws straight into the pixels of an SDL
// surface, then uploads those pixels into a streaming texture and presents them.
#pragma once

#include <SDL3/SDL.h>
#include <cairo.h>

class Renderer {
public:
    // Stores the borrowed SDL renderer and the size; allocates nothing until init().
    Renderer(SDL_Renderer* sdlRenderer, int width, int height);
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the surface, the Cairo surface and context over its memory, and the texture.
    bool init();
    // Rebuilds every buffer at a new size; the same size changes nothing.
    void resize(int width, int height);
    // Rebuilds every buffer at the current size, for when the render device has freed the texture's contents.
    void rebuild();
    // The context to draw this frame with, or null while no drawing surface exists.
    cairo_t* beginFrame();
    // Uploads the drawn pixels into the texture and presents them.
    void endFrame();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    // Lets the tests look at the buffers themselves.
    friend struct RendererTestPeer;

    void cleanup();
    bool createSurfaces();

    SDL_Renderer* sdlRenderer_;
    int width_;
    int height_;
    SDL_Surface* sdlSurface_ = nullptr;
    SDL_Texture* sdlTexture_ = nullptr;
    cairo_surface_t* cairoSurface_ = nullptr;
    cairo_t* cairoContext_ = nullptr;
};
