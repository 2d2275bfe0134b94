// The display-loss checks behind DisplayConnection.h. Xlib and libwayland-client are reached through the
// libraries SDL has already loaded, so the program needs neither their headers nor a link of its own.
#include "app/DisplayConnection.h"

#include <SDL3/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <iostream>

namespace {

using XIOErrorHandler = int (*)(void* display);
using XSetIOErrorHandlerCall = XIOErrorHandler (*)(XIOErrorHandler handler);
using WlDisplayGetErrorCall = int (*)(void* display);

bool videoDriverIs(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, name) == 0;
}

// Looks a symbol up in a library only if SDL already has it loaded (RTLD_NOLOAD), whether SDL linked it or
// opened it itself. The library stays loaded: SDL holds its own reference.
void* loadedSymbol(const char* library, const char* symbol) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    void* address = dlsym(handle, symbol);
    dlclose(handle);
    return address;
}

[[noreturn]] int exitOnLostDisplay(void* /*display*/) {
    // Xlib would exit right after this handler returns; nothing of SDL's may be called from inside it.
    std::cerr << displayLostMessage << std::endl;
    std::_Exit(1);
}

}  // namespace

bool reportLostX11Display() {
    static bool installed = false;
    if (installed || !videoDriverIs("x11")) {
        return installed;
    }
    const auto setIOErrorHandler =
        reinterpret_cast<XSetIOErrorHandlerCall>(loadedSymbol("libX11.so.6", "XSetIOErrorHandler"));
    if (setIOErrorHandler != nullptr) {
        setIOErrorHandler(exitOnLostDisplay);
        installed = true;
    }
    return installed;
}

bool waylandDisplayLost() {
    if (!videoDriverIs("wayland")) {
        return false;
    }
    void* display =
        SDL_GetPointerProperty(SDL_GetGlobalProperties(), SDL_PROP_GLOBAL_VIDEO_WAYLAND_WL_DISPLAY_POINTER, nullptr);
    const auto getError =
        reinterpret_cast<WlDisplayGetErrorCall>(loadedSymbol("libwayland-client.so.0", "wl_display_get_error"));
    return display != nullptr && getError != nullptr && getError(display) != 0;
}
