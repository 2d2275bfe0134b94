// The X11 side of X11Visibility.h: SDL's X11 event hook sees every event before SDL does. Xlib is reached
// through the library SDL has already loaded, and its structures are laid out here as <X11/Xlib.h> has
// them, so that the program needs neither the X11 headers nor a link of its own to libX11.
#include "platform/X11Visibility.h"

#include "platform/LoadedLibrary.h"

namespace {

using XWindow = unsigned long;
using XAtom = unsigned long;

// The fields every XEvent starts with, and those of XPropertyEvent and XVisibilityEvent after them.
struct XEventStart {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    XWindow window;
};
struct XPropertyEventFields {
    XEventStart start;
    XAtom atom;
    unsigned long time;
    int state;
};
struct XVisibilityEventFields {
    XEventStart start;
    int state;
};
// XWindowAttributes, up to the one field read here.
struct XWindowAttributesFields {
    int x, y, width, height, borderWidth, depth;
    void* visual;
    XWindow root;
    int windowClass, bitGravity, winGravity, backingStore;
    unsigned long backingPlanes, backingPixel;
    int saveUnder;
    unsigned long colormap;
    int mapInstalled, mapState;
    long allEventMasks, yourEventMask, doNotPropagateMask;
    int overrideRedirect;
    void* screen;
};

constexpr int visibilityNotify = 15;
constexpr int propertyNotify = 28;
constexpr int visibilityFullyObscured = 2;
constexpr int propertyDelete = 1;
constexpr long visibilityChangeMask = 1L << 16;
constexpr long withdrawnState = 0;
constexpr long iconicState = 3;

using XInternAtomCall = XAtom (*)(void* display, const char* name, int onlyIfExists);
using XGetWindowAttributesCall = int (*)(void* display, XWindow window, XWindowAttributesFields* attributes);
using XSelectInputCall = int (*)(void* display, XWindow window, long mask);
using XGetWindowPropertyCall = int (*)(void* display, XWindow window, XAtom property, long offset, long length,
                                       int remove, XAtom type, XAtom* actualType, int* actualFormat,
                                       unsigned long* items, unsigned long* bytesAfter, unsigned char** value);
using XFreeCall = int (*)(void* data);

// The window watched now. Xlib's calls are looked up where they are made, never kept: SDL may unload its
// Xlib when it shuts down, and the hook outlives that.
struct Watch {
    void* display = nullptr;
    XWindow window = 0;
    SDL_WindowID id = 0;
    XAtom wmState = 0;
};
Watch watch;

void push(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    event.window.windowID = watch.id;
    SDL_PushEvent(&event);
}

// The window manager's WM_STATE of the watched window: Withdrawn when it has none.
long wmState() {
    const auto getProperty =
        reinterpret_cast<XGetWindowPropertyCall>(loadedSymbol("libX11.so.6", "XGetWindowProperty"));
    const auto freeData = reinterpret_cast<XFreeCall>(loadedSymbol("libX11.so.6", "XFree"));
    XAtom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    long state = withdrawnState;
    if (getProperty != nullptr && freeData != nullptr &&
        getProperty(watch.display, watch.window, watch.wmState, 0, 2, 0, watch.wmState, &type, &format, &items, &after,
                    &value) == 0 &&
        value != nullptr && format == 32 && items >= 1) {
        state = reinterpret_cast<const long*>(value)[0];
    }
    if (value != nullptr && freeData != nullptr) {
        freeData(value);
    }
    return state;
}

bool SDLCALL seeUnseenStates(void*, XEvent* xevent) {
    const auto* start = reinterpret_cast<const XEventStart*>(xevent);
    if (start->window != watch.window || start->display != watch.display) {
        return true;
    }
    if (start->type == visibilityNotify) {
        const int state = reinterpret_cast<const XVisibilityEventFields*>(xevent)->state;
        push(state == visibilityFullyObscured ? SDL_EVENT_WINDOW_OCCLUDED : SDL_EVENT_WINDOW_EXPOSED);
    } else if (start->type == propertyNotify) {
        const auto* property = reinterpret_cast<const XPropertyEventFields*>(xevent);
        if (property->atom == watch.wmState) {
            const long state = property->state == propertyDelete ? withdrawnState : wmState();
            push(state == withdrawnState || state == iconicState ? SDL_EVENT_WINDOW_HIDDEN : SDL_EVENT_WINDOW_SHOWN);
        }
    }
    // SDL goes on with every event as it would without the hook.
    return true;
}

}  // namespace

bool watchX11Visibility(SDL_Window* window) {
    if (!videoDriverIs("x11")) {
        return false;
    }
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    void* display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    const auto xwindow = static_cast<XWindow>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    const auto internAtom = reinterpret_cast<XInternAtomCall>(loadedSymbol("libX11.so.6", "XInternAtom"));
    const auto getAttributes =
        reinterpret_cast<XGetWindowAttributesCall>(loadedSymbol("libX11.so.6", "XGetWindowAttributes"));
    const auto selectInput = reinterpret_cast<XSelectInputCall>(loadedSymbol("libX11.so.6", "XSelectInput"));
    const auto getProperty =
        reinterpret_cast<XGetWindowPropertyCall>(loadedSymbol("libX11.so.6", "XGetWindowProperty"));
    const auto freeData = reinterpret_cast<XFreeCall>(loadedSymbol("libX11.so.6", "XFree"));
    XWindowAttributesFields attributes{};
    if (display == nullptr || xwindow == 0 || internAtom == nullptr || getAttributes == nullptr ||
        selectInput == nullptr || getProperty == nullptr || freeData == nullptr ||
        getAttributes(display, xwindow, &attributes) == 0) {
        return false;
    }
    // SDL's own mask, and visibility events besides.
    selectInput(display, xwindow, attributes.yourEventMask | visibilityChangeMask);
    watch = {display, xwindow, SDL_GetWindowID(window), internAtom(display, "WM_STATE", 0)};
    SDL_SetX11EventHook(seeUnseenStates, nullptr);
    return true;
}
