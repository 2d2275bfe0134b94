// The guard against SDL's X11 window-frame race, on a real X server: the one error it lets pass goes no
// further, and every other X error still reaches the handler the guard replaced (Xlib's own, in the program).
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "harness/XSession.h"
#include "platform/X11ErrorGuard.h"

namespace {

// No window has this id: every request about it fails with BadWindow.
constexpr unsigned long missingWindow = 0x1ffffffe;
constexpr unsigned char badWindow = 3;
constexpr unsigned char mapWindowRequest = 8;

using XErrorHandler = int (*)(void*, XErrorEventFields*);
using SetErrorHandlerCall = XErrorHandler (*)(XErrorHandler);
using TranslateCoordinatesCall = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
using MapWindowCall = int (*)(void*, unsigned long);
using SyncCall = int (*)(void*, int);
using DefaultRootWindowCall = unsigned long (*)(void*);

template <typename Call>
Call xlibCall(const char* name) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    Call call = xlib ? reinterpret_cast<Call>(dlsym(xlib, name)) : nullptr;
    if (xlib) {
        dlclose(xlib);
    }
    return call;
}

// Stands in for the handler the guard replaces (Xlib's own, which would end the test program), recording
// what reaches it.
std::vector<std::pair<unsigned char, unsigned char>> reachedReplacedHandler;
int recordError(void*, XErrorEventFields* error) {
    reachedReplacedHandler.emplace_back(error->errorCode, error->requestCode);
    return 0;
}

TEST(X11ErrorGuard, OnlyTheFrameRaceIsLetThroughAndEveryOtherErrorReachesTheReplacedHandler) {
    XSession x;
    ASSERT_TRUE(x.started());
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("XAUTHORITY", x.authority().c_str(), 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("guard", 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    void* display =
        SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    ASSERT_NE(display, nullptr);
    const auto setErrorHandler = xlibCall<SetErrorHandlerCall>("XSetErrorHandler");
    const auto translate = xlibCall<TranslateCoordinatesCall>("XTranslateCoordinates");
    const auto map = xlibCall<MapWindowCall>("XMapWindow");
    const auto sync = xlibCall<SyncCall>("XSync");
    const auto root = xlibCall<DefaultRootWindowCall>("XDefaultRootWindow");
    ASSERT_TRUE(setErrorHandler && translate && map && sync && root);

    setErrorHandler(recordError);
    ASSERT_TRUE(guardAgainstX11FrameRace());

    // What SDL does for a ConfigureNotify whose parent frame the window manager has just destroyed.
    int x11 = 0, y11 = 0;
    unsigned long child = 0;
    EXPECT_EQ(translate(display, missingWindow, root(display), 10, 10, &x11, &y11, &child), 0);
    sync(display, 0);
    EXPECT_TRUE(reachedReplacedHandler.empty()) << "the frame race is let through";

    // Any other error goes on to the handler that was there before.
    map(display, missingWindow);
    sync(display, 0);
    ASSERT_EQ(reachedReplacedHandler.size(), 1u);
    EXPECT_EQ(reachedReplacedHandler[0].first, badWindow);
    EXPECT_EQ(reachedReplacedHandler[0].second, mapWindowRequest);

    EXPECT_TRUE(guardAgainstX11FrameRace()) << "a second call keeps the one guard";
    SDL_DestroyWindow(window);
    SDL_Quit();
    unsetenv("SDL_VIDEO_DRIVER");
}

}  // namespace
