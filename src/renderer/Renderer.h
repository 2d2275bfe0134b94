// The frame presenter: gives each frame a Cairo context that draws straight into the pixels of an SDL
// surface, then uploads those pixels into a streaming texture and presents them.
//
// Damage: a frame need only draw and upload the pixels that can differ from the frame before. The caller
// says which rectangles those are before it begins the frame; the context is clipped to exactly them, so
// nothing outside them is touched, and only they are uploaded (as fewer, larger rectangles where that is
// cheaper), so the texture stays a copy of the surface. Buffers that are new (at start-up, after a resize
// or a device reset) hold nothing yet: their first frame is drawn and uploaded whole, whatever the caller
// said. The present is always whole.
#pragma once

#include <SDL3/SDL.h>
#include <cairo.h>

#include <vector>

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

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    // Lets the tests look at the buffers themselves.
    friend struct RendererTestPeer;

    void cleanup();
    bool createSurfaces();
    // The two halves of endFrame().
    void upload();
    void present();
    // The rectangles to upload: the damage, united where one upload of a union costs less than one of each
    // part; the whole frame where that costs less still.
    void planUploads();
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
};
