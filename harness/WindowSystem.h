// What the end-to-end tests need of a window system, whichever it is: a session to run the real lumivane
// program in, its window found, real pointer and keyboard input, the window system's own resize and close
// requests, and screenshots of the window.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness/Process.h"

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
    // The pixel as an opaque 0xffRRGGBB word, or 0 (transparent, so near no colour) outside the image.
    uint32_t argb(int x, int y) const;
    bool writePng(const std::string& path) const {
        return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
    }

private:
    cairo_surface_t* surface_;
};

// One running window system session. Windows are named by the id the window system gives them.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual bool started() const = 0;
    // A short name for test output ("x11", "wayland").
    virtual std::string name() const = 0;
    // The variables a program needs to reach this session, and those it must not see.
    virtual ChildProcess::Environment programEnvironment() const = 0;
    // Waits until the process has mapped a window titled Lumivane; its id, or "" after the timeout.
    virtual std::string findWindow(int pid) const = 0;
    virtual std::unique_ptr<Screenshot> screenshot(const std::string& window) const = 0;
    // The window's size as the window system sees it.
    virtual bool size(const std::string& window, int& width, int& height) const = 0;
    // The id desktops match to a desktop entry: the X11 WM_CLASS class, the Wayland app_id.
    virtual std::string applicationId(const std::string& window) const = 0;

    // Pointer and keyboard, in window coordinates.
    virtual void moveTo(const std::string& window, int x, int y) const = 0;
    virtual void button(int button, bool down) const = 0;
    virtual void key(const std::string& name) const = 0;
    virtual void resize(const std::string& window, int width, int height) const = 0;
    // The window system's own request to close the window, as its close button would send it; false where
    // nothing in the session can ask that (X without a window manager).
    virtual bool close(const std::string& window) const = 0;
    // Maximises the window or restores it; false where the window system has no such request.
    virtual bool maximise(const std::string& window, bool on) const = 0;
};

// A session a parameterised test starts afresh for each of its rows, by the name the row prints.
struct Desktop {
    const char* name;
    std::function<std::unique_ptr<WindowSystem>()> start;
};

inline void PrintTo(const Desktop& desktop, std::ostream* out) {
    *out << desktop.name;
}

// Runs a shell command and returns what it printed, trimmed.
std::string captureOutput(const std::string& command);

// The caller's PATH, or the system's own folders when it has none, for the servers of a session, which
// start from an environment of their own.
std::string searchPath();

// A new folder of mode 0700 for one session's sockets, cookie and runtime files, named for its KIND
// ("x11", "wayland"), under TMPDIR (by default /tmp): a check that runs the program in a root binds that
// folder alone into it. Empty when it cannot be made.
std::string sessionFolder(const std::string& kind);

// Removes a session folder and all it holds, nothing when FOLDER is empty. The servers of a session may still
// be removing their own sockets as it goes (AT-SPI's bus launcher outlives the bus that started it by a
// moment), so a file gone or come mid-walk is tried again, for a few seconds at most; never throws.
void removeSessionFolder(const std::string& folder);

// The lumivane program running in a window system session, with its window found; `launcher` (a program
// and its arguments, such as valgrind) runs it when given. The program is the build's own unless the
// environment variable LUMIVANE_PROGRAM_COMMAND gives the command that starts another.
class ProgramWindow {
public:
    ProgramWindow(const WindowSystem& session, const ChildProcess::Environment& environment = {},
                  const std::vector<std::string>& launcher = {});

    bool found() const { return !windowId_.empty(); }
    const std::string& id() const { return windowId_; }
    ChildProcess& process() { return *process_; }

    std::unique_ptr<Screenshot> screenshot() const { return session_.screenshot(windowId_); }
    bool size(int& width, int& height) const { return session_.size(windowId_, width, height); }
    std::string applicationId() const { return session_.applicationId(windowId_); }
    void moveTo(int x, int y) const { session_.moveTo(windowId_, x, y); }
    void buttonDown(int button) const { session_.button(button, true); }
    void buttonUp(int button) const { session_.button(button, false); }
    void key(const std::string& name) const { session_.key(name); }
    void resize(int width, int height) const { session_.resize(windowId_, width, height); }
    bool close() const { return session_.close(windowId_); }
    bool maximise(bool on) const { return session_.maximise(windowId_, on); }

    // Writes a screenshot to the test output folder as NAME-PID.png, for a person to look at; its path.
    std::string keepScreenshot(const std::string& name) const;
    // Polls screenshots until the check holds, up to the timeout; false if it never did.
    bool waitUntil(const std::function<bool(const Screenshot&)>& check,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    const WindowSystem& session_;
    std::unique_ptr<ChildProcess> process_;
    std::string windowId_;
};
