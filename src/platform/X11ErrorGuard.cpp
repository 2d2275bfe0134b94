// The Xlib error handler behind guardAgainstX11FrameRace(). Xlib is reached through the library SDL has
// already loaded, so the program needs neither the X11 headers nor a link of its own to libX11.
#include "platform/X11ErrorGuard.h"

#include "platform/LoadedLibrary.h"

namespace {

using XErrorHandler = int (*)(void* display, XErrorEventFields* error);
using XSetErrorHandlerCall = XErrorHandler (*)(XErrorHandler handler);

constexpr unsigned char badWindow = 3;
constexpr unsigned char translateCoordinatesRequest = 40;

XErrorHandler replacedHandler = nullptr;
bool installed = false;

int passFrameRaceOnly(void* display, XErrorEventFields* error) {
    // The frame SDL asked about is already gone: there is nothing to translate, and nothing is wrong.
    if (error->errorCode == badWindow && error->requestCode == translateCoordinatesRequest) {
        return 0;
    }
    return replacedHandler != nullptr ? replacedHandler(display, error) : 0;
}

}  // namespace

bool guardAgainstX11FrameRace() {
    if (installed) {
        return true;
    }
    if (!videoDriverIs("x11")) {
        return false;
    }
    const auto setErrorHandler =
        reinterpret_cast<XSetErrorHandlerCall>(loadedSymbol("libX11.so.6", "XSetErrorHandler"));
    if (setErrorHandler != nullptr) {
        replacedHandler = setErrorHandler(passFrameRaceOnly);
        installed = true;
    }
    return installed;
}
