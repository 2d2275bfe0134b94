// The Cairo-on-SDL presenter. SDL_PIXELFORMAT_ARGB8888 and CAIRO_FORMAT_ARGB32 are the same layout (one
// native-endian 32-bit word per pixel, alpha on top), so Cairo's bytes go to the texture unconverted; so does
// SDL_PIXELFORMAT_XRGB8888, the same layout with the top byte unused, which every frame can use because every
// frame is opaque.
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace {

// The window's own layout where it is XRGB8888 and the renderer takes that natively, as on X11 and under
// the offscreen driver: then SDL's software renderer copies the texture to the window row by row instead of
// converting every pixel (0.74x to 0.77x the copy and present, docs/performance.md). The pixels are the same.
SDL_PixelFormat textureFormat(SDL_Renderer* renderer) {
    SDL_Window* window = SDL_GetRenderWindow(renderer);
    if (window == nullptr || SDL_GetWindowPixelFormat(window) != SDL_PIXELFORMAT_XRGB8888) {
        return SDL_PIXELFORMAT_ARGB8888;
    }
    const auto* formats = static_cast<const SDL_PixelFormat*>(SDL_GetPointerProperty(
        SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
    for (; formats != nullptr && *formats != SDL_PIXELFORMAT_UNKNOWN; ++formats) {
        if (*formats == SDL_PIXELFORMAT_XRGB8888) {
            return SDL_PIXELFORMAT_XRGB8888;
        }
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdlRenderer, int width, int height)
    : sdlRenderer_(sdlRenderer), width_(width), height_(height) {}

Renderer::~Renderer() {
    cleanup();
}

bool Renderer::init() {
    return createSurfaces();
}

bool Renderer::resize(int width, int height) {
    if (width == width_ && height == height_) {
        // The texture is made last: it exists when everything does.
        return sdlTexture_ != nullptr;
    }
    width_ = width;
    height_ = height;
    return rebuild();
}

bool Renderer::rebuild() {
    cleanup();
    // A failure has printed its line and leaves what was built before it until a later resize builds it all
    // again: frames are skipped while there is no context, drawn but not uploaded while there is no texture.
    return createSurfaces();
}

void Renderer::damage(const SDL_Rect& rect) {
    if (capped_) {
        return;
    }
    const SDL_Rect buffers{0, 0, width_, height_};
    SDL_Rect inside;
    if (!damagedAll_ && SDL_GetRectIntersection(&rect, &buffers, &inside)) {
        damage_.push_back(inside);
    }
}

void Renderer::damageAll() {
    damagedAll_ = true;
    damage_.clear();
}

cairo_t* Renderer::beginFrame() {
    if (cairoContext_ != nullptr && !damagedAll_) {
        if (planUploads(damage_, width_, height_, uploads_)) {
            clipToDamage();
        } else {
            damageAll();
        }
    }
    return cairoContext_;
}

void Renderer::endFrame() {
    upload();
    present();
}

void Renderer::upload() {
    cairo_reset_clip(cairoContext_);
    // Cairo may still hold drawing back; flush it into the pixels before they are uploaded.
    cairo_surface_flush(cairoSurface_);
    bool uploaded = true;
    if (damagedAll_) {
        uploaded = SDL_UpdateTexture(sdlTexture_, nullptr, sdlSurface_->pixels, sdlSurface_->pitch);
    } else {
        const int pitch = sdlSurface_->pitch;
        for (const SDL_Rect& r : uploads_) {
            const auto* first = static_cast<const Uint8*>(sdlSurface_->pixels) + r.y * pitch + r.x * 4;
            uploaded = SDL_UpdateTexture(sdlTexture_, &r, first, pitch) && uploaded;
        }
    }
    damage_.clear();
    // A failed upload leaves the texture behind the surface: then the next frame goes up whole. So does every
    // frame of capped buffers, whose pixels are not the caller's.
    damagedAll_ = !uploaded || capped_;
}

void Renderer::present() {
    // The texture covers the whole target and replaces it (no blending, see createSurfaces()), so the target
    // needs no clear first. The present stays whole: SDL's renderers present whole frames, and a GL back
    // buffer holds nothing to build on after a swap.
    SDL_RenderTexture(sdlRenderer_, sdlTexture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
}

void Renderer::clipToDamage() {
    cairo_t* cr = cairoContext_;
    // The clip needs a path of its own, in pixels whatever the caller's matrix. The caller's path, matrix and
    // fill rule are put back afterwards, since the context's state carries over from frame to frame.
    cairo_path_t* path = cairo_copy_path(cr);
    const bool hadPoint = cairo_has_current_point(cr);
    double pointX = 0, pointY = 0;
    cairo_get_current_point(cr, &pointX, &pointY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    const cairo_fill_rule_t fillRule = cairo_get_fill_rule(cr);

    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    // Overlapping rectangles add up, never cancel out.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (const SDL_Rect& r : damage_) {
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    }
    cairo_clip(cr);

    cairo_set_fill_rule(cr, fillRule);
    cairo_set_matrix(cr, &matrix);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    // A current point with nothing drawn from it yet (after text, say) is no part of a copied path.
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    if (hadPoint && (!cairo_has_current_point(cr) || x != pointX || y != pointY)) {
        cairo_move_to(cr, pointX, pointY);
    }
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
    // New buffers hold nothing yet.
    damageAll();
    const int maxTexture = static_cast<int>(
        SDL_GetNumberProperty(SDL_GetRendererProperties(sdlRenderer_), SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0));
    const SDL_Point buffers = fitBuffers(width_, height_, maxTexture);
    capped_ = buffers.x != width_ || buffers.y != height_;
    if (capped_ && !saidCapped_) {
        saidCapped_ = true;
        std::cerr << "The window's " << width_ << "x" << height_ << " pixels are more than the presenter holds ("
                  << (maxTexture > 0 ? "textures up to " + std::to_string(maxTexture) + " pixels a side, " : "")
                  << "buffers of 64 MiB): frames are drawn at " << buffers.x << "x" << buffers.y
                  << " and scaled up to the window" << std::endl;
    }
    // Keep this surface from SDL's allocator: it places these pixels as it places those of the software
    // renderer's texture (aligned alike, at the same offset into a page for frames of this size), so every
    // row of the upload copies between addresses at the same offset modulo 64. A copy between rows at other
    // offsets from each other can cost several times as much with some processors and memcpy routines; the
    // bench figure "upload from rows at other offsets" times it.
    sdlSurface_ = SDL_CreateSurface(buffers.x, buffers.y, SDL_PIXELFORMAT_ARGB8888);
    if (sdlSurface_ == nullptr) {
        std::cerr << "Failed to create SDL surface: " << SDL_GetError() << std::endl;
        return false;
    }

    cairoSurface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(sdlSurface_->pixels),
                                                        CAIRO_FORMAT_ARGB32, buffers.x, buffers.y, sdlSurface_->pitch);
    if (cairo_surface_status(cairoSurface_) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "Failed to create Cairo surface" << std::endl;
        return false;
    }
    // The caller draws in the frame's pixels; on capped buffers the device scale maps them onto the buffer's.
    cairo_surface_set_device_scale(cairoSurface_, static_cast<double>(buffers.x) / width_,
                                   static_cast<double>(buffers.y) / height_);

    cairoContext_ = cairo_create(cairoSurface_);
    if (cairo_status(cairoContext_) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "Failed to create Cairo context" << std::endl;
        return false;
    }

    sdlTexture_ =
        SDL_CreateTexture(sdlRenderer_, textureFormat(sdlRenderer_), SDL_TEXTUREACCESS_STREAMING, buffers.x, buffers.y);
    if (sdlTexture_ == nullptr) {
        std::cerr << "Failed to create SDL texture: " << SDL_GetError() << std::endl;
        return false;
    }
    // Every frame is opaque (the background clear covers every pixel), so copying the texture is the same
    // as blending it, without the blend's per-pixel work. A texture is created blending by default.
    SDL_SetTextureBlendMode(sdlTexture_, SDL_BLENDMODE_NONE);
    // The texture has the target's size, so every pixel lands on one pixel and filtering changes nothing but
    // the cost: on the GL renderers the copy takes 0.64x to 0.86x as long without it (docs/performance.md).
    // Capped buffers are scaled up, which filtering smooths.
    SDL_SetTextureScaleMode(sdlTexture_, capped_ ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
    return true;
}

SDL_Point fitBuffers(int width, int height, int maxTexture) {
    if (width <= 0 || height <= 0) {
        return {width, height};
    }
    double scale = 1.0;
    if (maxTexture > 0) {
        scale = std::min({scale, static_cast<double>(maxTexture) / width, static_cast<double>(maxTexture) / height});
    }
    const double pixels = static_cast<double>(width) * height;
    if (pixels > static_cast<double>(maxBufferPixels)) {
        scale = std::min(scale, std::sqrt(static_cast<double>(maxBufferPixels) / pixels));
    }
    if (scale >= 1.0) {
        return {width, height};
    }
    SDL_Point fitted{std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
    if (maxTexture > 0) {
        fitted.x = std::min(fitted.x, maxTexture);
        fitted.y = std::min(fitted.y, maxTexture);
    }
    // Rounding can leave a pixel too many.
    while (static_cast<long long>(fitted.x) * fitted.y > maxBufferPixels) {
        (fitted.x >= fitted.y ? fitted.x : fitted.y) -= 1;
    }
    return fitted;
}
