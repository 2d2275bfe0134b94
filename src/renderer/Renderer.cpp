// The Cairo-on-SDL presenter. SDL_PIXELFORMAT_ARGB8888 and CAIRO_FORMAT_ARGB32 are the same layout (one
// native-endian 32-bit word per pixel, alpha on top), so Cairo's bytes go to the texture unconverted.
#include "renderer/Renderer.h"

#include <iostream>

Renderer::Renderer(SDL_Renderer* sdlRenderer, int width, int height)
    : sdlRenderer_(sdlRenderer), width_(width), height_(height) {}

Renderer::~Renderer() {
    cleanup();
}

bool Renderer::init() {
    return createSurfaces();
}

void Renderer::resize(int width, int height) {
    if (width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    rebuild();
}

void Renderer::rebuild() {
    cleanup();
    // A failure has printed its line and leaves what was built before it until a later resize builds it all
    // again: frames are skipped while there is no context, drawn but not uploaded while there is no texture.
    createSurfaces();
}

cairo_t* Renderer::beginFrame() {
    return cairoContext_;
}

void Renderer::endFrame() {
    // Cairo may still hold drawing back; flush it into the pixels before they are uploaded.
    cairo_surface_flush(cairoSurface_);
    SDL_UpdateTexture(sdlTexture_, nullptr, sdlSurface_->pixels, sdlSurface_->pitch);
    // The texture covers the whole target and replaces it (no blending, see createSurfaces()), so the target
    // needs no clear first.
    SDL_RenderTexture(sdlRenderer_, sdlTexture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
}

void Renderer::cleanup() {
    // The context draws into the Cairo surface, which lives in the SDL surface's memory: release in that order.
    if (cairoContext_ != nullptr) {
        cairo_destroy(cairoContext_);
        cairoContext_ = nullptr;
    }
    if (cairoSurface_ != nullptr) {
        cairo_surface_destroy(cairoSurface_);
        cairoSurface_ = nullptr;
    }
    if (sdlTexture_ != nullptr) {
        SDL_DestroyTexture(sdlTexture_);
        sdlTexture_ = nullptr;
    }
    if (sdlSurface_ != nullptr) {
        SDL_DestroySurface(sdlSurface_);
        sdlSurface_ = nullptr;
    }
}

bool Renderer::createSurfaces() {
    sdlSurface_ = SDL_CreateSurface(width_, height_, SDL_PIXELFORMAT_ARGB8888);
    if (sdlSurface_ == nullptr) {
        std::cerr << "Failed to create SDL surface: " << SDL_GetError() << std::endl;
        return false;
    }

    cairoSurface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(sdlSurface_->pixels),
                                                        CAIRO_FORMAT_ARGB32, width_, height_, sdlSurface_->pitch);
    if (cairo_surface_status(cairoSurface_) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "Failed to create Cairo surface" << std::endl;
        return false;
    }

    cairoContext_ = cairo_create(cairoSurface_);
    if (cairo_status(cairoContext_) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "Failed to create Cairo context" << std::endl;
        return false;
    }

    sdlTexture_ =
        SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (sdlTexture_ == nullptr) {
        std::cerr << "Failed to create SDL texture: " << SDL_GetError() << std::endl;
        return false;
    }
    // Every frame is opaque (the background clear covers every pixel), so copying the texture is the same
    // as blending it, without the blend's per-pixel work. A texture is created blending by default.
    SDL_SetTextureBlendMode(sdlTexture_, SDL_BLENDMODE_NONE);
    return true;
}
