// setX11WindowIcons() over the Xlib SDL has loaded, with no X11 headers of its own.
#include "platform/X11WindowIcon.h"

#include <cstdint>

#include "platform/LoadedLibrary.h"

namespace {

using XInternAtomCall = unsigned long (*)(void* display, const char* name, int onlyIfExists);
using XChangePropertyCall = int (*)(void* display, unsigned long window, unsigned long property, unsigned long type,
                                    int format, int mode, const unsigned char* data, int elements);
using XFlushCall = int (*)(void* display);

constexpr unsigned long cardinalAtom = 6;  // XA_CARDINAL
constexpr int replaceMode = 0;             // PropModeReplace

}  // namespace

bool setX11WindowIcons(SDL_Window* window, const std::vector<SDL_Surface*>& images) {
    if (!videoDriverIs("x11") || images.empty()) {
        return false;
    }
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    void* display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    const auto xWindow =
        static_cast<unsigned long>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    const auto internAtom = reinterpret_cast<XInternAtomCall>(loadedSymbol("libX11.so.6", "XInternAtom"));
    const auto changeProperty = reinterpret_cast<XChangePropertyCall>(loadedSymbol("libX11.so.6", "XChangeProperty"));
    const auto flush = reinterpret_cast<XFlushCall>(loadedSymbol("libX11.so.6", "XFlush"));
    if (display == nullptr || xWindow == 0 || internAtom == nullptr || changeProperty == nullptr || flush == nullptr) {
        return false;
    }
    // Width, height, then the rows of 0xAARRGGBB words; Xlib takes a format-32 property as C longs.
    std::vector<long> data;
    for (const SDL_Surface* image : images) {
        data.push_back(image->w);
        data.push_back(image->h);
        for (int y = 0; y < image->h; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(image->pixels) + y * image->pitch);
            data.insert(data.end(), row, row + image->w);
        }
    }
    const unsigned long netWmIcon = internAtom(display, "_NET_WM_ICON", 0);
    changeProperty(display, xWindow, netWmIcon, cardinalAtom, 32, replaceMode,
                   reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    flush(display);
    return true;
}
