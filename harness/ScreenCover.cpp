// The cover behind ScreenCover.h.
#include "harness/ScreenCover.h"

#include <dlfcn.h>

namespace {

// XSetWindowAttributes.
struct SetWindowAttributes {
    unsigned long backgroundPixmap, backgroundPixel, borderPixmap, borderPixel;
    int bitGravity, winGravity, backingStore;
    unsigned long backingPlanes, backingPixel;
    int saveUnder;
    long eventMask, doNotPropagateMask;
    int overrideRedirect;
    unsigned long colormap, cursor;
};
constexpr unsigned inputOutput = 1;
constexpr unsigned long backPixelBit = 1UL << 1;
constexpr unsigned long overrideRedirectBit = 1UL << 9;
// Larger than any screen the sessions make.
constexpr unsigned coverSize = 8192;

using OpenDisplayCall = void* (*)(const char*);
using DefaultRootWindowCall = unsigned long (*)(void*);
using CreateWindowCall = unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned, int, unsigned,
                                           void*, unsigned long, SetWindowAttributes*);
using WindowCall = int (*)(void*, unsigned long);
using SyncCall = int (*)(void*, int);
using CloseDisplayCall = int (*)(void*);

template <typename Call>
Call xlibCall(void* xlib, const char* name) {
    return reinterpret_cast<Call>(dlsym(xlib, name));
}

}  // namespace

ScreenCover::ScreenCover() : xlib_(dlopen("libX11.so.6", RTLD_NOW)) {}

ScreenCover::~ScreenCover() {
    hide();
    if (xlib_ != nullptr) {
        dlclose(xlib_);
    }
}

bool ScreenCover::show(const std::string& displayName) {
    if (xlib_ == nullptr || display_ != nullptr ||
        (display_ = xlibCall<OpenDisplayCall>(xlib_, "XOpenDisplay")(displayName.c_str())) == nullptr) {
        return false;
    }
    SetWindowAttributes attributes{};
    attributes.overrideRedirect = 1;
    const unsigned long root = xlibCall<DefaultRootWindowCall>(xlib_, "XDefaultRootWindow")(display_);
    const unsigned long window = xlibCall<CreateWindowCall>(xlib_, "XCreateWindow")(
        display_, root, 0, 0, coverSize, coverSize, 0, 0, inputOutput, nullptr, overrideRedirectBit | backPixelBit,
        &attributes);
    xlibCall<WindowCall>(xlib_, "XMapRaised")(display_, window);
    xlibCall<SyncCall>(xlib_, "XSync")(display_, 0);
    return window != 0;
}

bool ScreenCover::hide() {
    if (display_ == nullptr) {
        return false;
    }
    xlibCall<CloseDisplayCall>(xlib_, "XCloseDisplay")(display_);
    display_ = nullptr;
    return true;
}
