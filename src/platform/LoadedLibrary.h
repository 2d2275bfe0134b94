// Reaching the window system's own libraries through the copies SDL has already loaded, so that the
// program needs neither their headers nor a link of its own. Used only where X11 or Wayland can exist.
#pragma once

#include <SDL3/SDL.h>
#include <dlfcn.h>

// Whether SDL's video runs on the named driver ("x11", "wayland").
inline bool videoDriverIs(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, name) == 0;
}

// A symbol of a library only if SDL already has it loaded (RTLD_NOLOAD), whether SDL linked it or opened it
// itself; null otherwise. The library stays loaded: SDL holds its own reference.
inline void* loadedSymbol(const char* library, const char* symbol) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    void* address = dlsym(handle, symbol);
    dlclose(handle);
    return address;
}
