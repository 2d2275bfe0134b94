// The end-to-end harness: a private X server (Xvfb) on a free display, the real lumivane program in it,
// driven with xdotool and read back with ImageMagick's `import -window`. No window manager runs, so keyboard
// focus follows the pointer.
#pragma once

#include <cairo.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"

// A screenshot of one window, kept as a Cairo image surface.
class Screenshot {
public:
    explicit Screenshot(cairo_surface_t* surface) : surface_(surface) {}
    ~Screenshot() { cairo_surface_destroy(surface_); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // The pixel as 0xRRGGBB, or -1 outside the image.
    long rgb(int x, int y) const;

private:
    cairo_surface_t* surface_;
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool started() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs a command on this display; true when it exits 0.
    bool run(const std::string& command) const;

private:
    int pid_ = -1;
    std::string display_;
};

// The lumivane program running on an XSession, with its window found; `launcher` (a program and its
// arguments, such as valgrind) runs it when given.
class ProgramWindow {
public:
    ProgramWindow(const XSession& x, const ChildProcess::Environment& environment = {},
                  const std::vector<std::string>& launcher = {});

    bool found() const { return !windowId_.empty(); }
    ChildProcess& process() { return *process_; }

    std::unique_ptr<Screenshot> screenshot() const;
    // Geometry as xdotool reports it.
    bool size(int& width, int& height) const;

    // Pointer and keyboard, in window coordinates.
    void moveTo(int x, int y) const;
    void buttonDown(int button) const;
    void buttonUp(int button) const;
    void key(const std::string& name) const;
    void resize(int width, int height) const;
    // Moves the window's top-left corner on the screen, so that large sizes still fit the screen.
    void moveWindow(int x, int y) const;

    // Polls screenshots until the check holds, up to the timeout; false if it never did.
    bool waitUntil(const std::function<bool(const Screenshot&)>& check,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    const XSession& x_;
    std::unique_ptr<ChildProcess> process_;
    std::string windowId_;
    std::string shotPath_;
};
