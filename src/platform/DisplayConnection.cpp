// The display-loss checks behind DisplayConnection.h, over the Xlib and libwayland-client SDL has loaded.
#include "platform/DisplayConnection.h"

#include <cstdlib>
#include <iostream>

#include "platform/LoadedLibrary.h"

namespace {

using XIOErrorHandler = int (*)(void* display);
using XSetIOErrorHandlerCall = XIOErrorHandler (*)(XIOErrorHandler handler);
using WlDisplayGetErrorCall = int (*)(void* display);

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
