// A window of another X client over the whole screen, above every other: override-redirect, so that no
// window manager frames or places it. Where no compositor runs, the X server then counts every other window
// as covered whole. Xlib is opened here as SDL opens it, with its structures laid out as <X11/Xlib.h> has
// them, so that the harness needs neither the X11 headers nor a link of its own to libX11.
#pragma once

#include <string>

class ScreenCover {
public:
    ScreenCover();
    ~ScreenCover();
    ScreenCover(const ScreenCover&) = delete;
    ScreenCover& operator=(const ScreenCover&) = delete;

    // Opens a connection of its own to the display and maps the cover on it; true once the server has it.
    bool show(const std::string& displayName);
    // Closes that connection, which destroys the cover; false when none was shown.
    bool hide();

private:
    void* xlib_;
    void* display_ = nullptr;
};
