// An X11 session for the end-to-end tests: a private X server (Xvfb) on a free display, optionally with a
// real window manager (openbox, or the tiling i3, driven with i3-msg), driven with xdotool and wmctrl and
// read back with ImageMagick's `import -window`. Without a window manager keyboard focus follows the pointer.
#pragma once

#include <signal.h>

#include "harness/WindowSystem.h"

class XSession : public WindowSystem {
public:
    enum class WindowManager { None, Openbox, I3 };
    struct Options {
        WindowManager windowManager = WindowManager::None;
        // When not 0, the Xft.dpi resource the desktop announces to its programs (96 is 1x, 192 is 2x).
        int xftDpi = 0;
        // When not 0, the screen's size in pixels; otherwise 1280x1024 times the announced density, rounded up.
        int screenWidth = 0;
        int screenHeight = 0;
    };

    explicit XSession(Options options);
    explicit XSession(WindowManager windowManager = WindowManager::None) : XSession(Options{windowManager}) {}
    ~XSession() override;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool started() const override { return !display_.empty() && (windowManager_ == WindowManager::None || wmReady_); }
    std::string name() const override;
    const std::string& display() const { return display_; }
    // The authority file holding the server's cookie, for XAUTHORITY: the server refuses clients without it.
    const std::string& authority() const { return authority_; }
    ChildProcess::Environment programEnvironment() const override;
    std::string findWindow(int pid) const override;
    std::unique_ptr<Screenshot> screenshot(const std::string& window) const override;
    bool size(const std::string& window, int& width, int& height) const override;
    std::string applicationId(const std::string& window) const override;
    void moveTo(const std::string& window, int x, int y) const override;
    void button(int button, bool down) const override;
    void key(const std::string& name) const override;
    void resize(const std::string& window, int width, int height) const override;
    bool close(const std::string& window) const override;
    bool maximise(const std::string& window, bool on) const override;

    // Kills the X server at once, as a crash or a lost connection would end it for its clients.
    void killServer() const { server_->sendSignal(SIGKILL); }
    // Moves a window's top-left corner on the screen, so that large sizes still fit the screen.
    void moveWindow(const std::string& window, int x, int y) const;
    // Sends i3 a command (i3-msg), such as "workspace 2"; true when i3 took it.
    bool i3Command(const std::string& command) const;
    // Runs a command on this display; true when it exits 0.
    bool run(const std::string& command) const;
    // Runs a command on this display and returns what it printed, trimmed.
    std::string capture(const std::string& command) const;
    // Every client window the window manager has listed in _NET_CLIENT_LIST since the session started, up to
    // now; empty when the list could not be read to now. Ends the watch of the list: asked once a session.
    std::vector<std::string> clientsEverListed() const;

private:
    WindowManager windowManager_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManagerProcess_;
    bool wmReady_ = false;
    std::unique_ptr<ChildProcess> clientListWatch_;
    mutable int syncMarks_ = 0;
    // "XAUTHORITY=... DISPLAY=... ", the start of a shell command run as this session's client.
    std::string clientPrefix() const;

    std::string display_;
    std::string authority_;
    std::string runtimeDir_;
    std::string shotPath_;
};
