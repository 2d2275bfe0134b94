// The window's icon: the application's icon drawn with Cairo into SDL surfaces at start-up, so the window
// shows the very icon the desktop's theme holds, at whichever size it asks for.
#include "app/WindowIcon.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "drawing/Icon.h"
#include "platform/X11WindowIcon.h"

#if defined(SDL_PLATFORM_WINDOWS) || defined(SDL_PLATFORM_EMSCRIPTEN)

bool setWindowIcon(SDL_Window* /*window*/) {
    // Windows gives the window the program's own icon group, every size in it; a page has its favicon.
    return false;
}

#else

namespace {

// SDL_PIXELFORMAT_ARGB8888 is CAIRO_FORMAT_ARGB32's layout, but a window icon's alpha is straight where
// Cairo's is premultiplied.
SDL_Surface* drawIconImage(int side) {
    SDL_Surface* image = SDL_CreateSurface(side, side, SDL_PIXELFORMAT_ARGB8888);
    if (image == nullptr) {
        return nullptr;
    }
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(image->pixels),
                                                                  CAIRO_FORMAT_ARGB32, side, side, image->pitch);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    Drawing::drawAppIcon(cr, side);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(image->pixels) + y * image->pitch);
        for (int x = 0; x < side; ++x) {
            const uint32_t alpha = row[x] >> 24;
            if (alpha == 0 || alpha == 255) {
                continue;
            }
            const auto straight = [&](int shift) { return ((row[x] >> shift & 0xff) * 255 + alpha / 2) / alpha; };
            row[x] = alpha << 24 | straight(16) << 16 | straight(8) << 8 | straight(0);
        }
    }
    return image;
}

}  // namespace

bool setWindowIcon(SDL_Window* window) {
    std::vector<SDL_Surface*> images;
    for (const int side : windowIconSizes) {
        if (SDL_Surface* image = drawIconImage(side)) {
            images.push_back(image);
        }
    }
    bool set = false;
    if (!images.empty()) {
        // SDL takes the first as the icon at a scale of 1 and the others as its larger versions; it keeps a
        // copy, which it gives again to a window the renderer has had to build anew.
        for (size_t i = 1; i < images.size(); ++i) {
            SDL_AddSurfaceAlternateImage(images.front(), images[i]);
        }
        set = SDL_SetWindowIcon(window, images.front());
        // SDL's X11 driver writes only the first image: the window manager is given all of them.
        set = setX11WindowIcons(window, images) || set;
    }
    for (SDL_Surface* image : images) {
        SDL_DestroySurface(image);
    }
    return set;
}

#endif
