// A Wayland session for the end-to-end tests: a headless sway compositor of its own (pixman renderer, one
// 1280x1024 output, no XWayland), with wayvnc giving its seat a virtual pointer and keyboard. Input is sent
// as a VNC client would send it, over wayvnc's Unix socket, so that it reaches the program as real device
// events (sway's own `seat cursor` commands hold motion back while a button is down). Screenshots come
// through grim, resizes and close requests through sway's own commands. sway will not run as root, so as
// root it runs as the user nobody.
#pragma once

#include <memory>

#include "harness/WindowSystem.h"
#include "harness/XSession.h"

class WaylandSession : public WindowSystem {
public:
    // How the program comes to use Wayland: by SDL's own choice with no X display in its environment, or
    // named with SDL_VIDEO_DRIVER=wayland while an X display is there too.
    enum class Choice { BySdl, NamedBesideX11 };
    struct Options {
        Choice choice = Choice::BySdl;
        // The output's scale (2 for a high-density display); its size in logical pixels stays 1280x1024.
        double outputScale = 1.0;
    };

    explicit WaylandSession(Options options);
    explicit WaylandSession(Choice choice = Choice::BySdl) : WaylandSession(Options{choice}) {}
    ~WaylandSession() override;
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool started() const override { return ready_ && (!x11_ || x11_->started()); }
    std::string name() const override { return x11_ ? "wayland-named-beside-x11" : "wayland"; }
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
    bool maximise(const std::string&, bool) const override { return false; }

    // Kills the compositor at once, as a crash would end it for its clients.
    void killCompositor() const { sway_->sendSignal(SIGKILL); }
    // The compositor's IPC socket, as SWAYSOCK names it to swaymsg.
    const std::string& ipcSocket() const { return swaySocket_; }
    // Runs a shell command against this compositor (swaymsg reaches it); true when it exits 0.
    bool run(const std::string& command) const;
    std::string capture(const std::string& command) const;

private:
    // The window's place and size on the output, from sway's tree.
    bool geometry(const std::string& window, int& x, int& y, int& width, int& height) const;

    // The VNC connection: handshake, then pointer and key events.
    bool connectInput();
    void sendPointer() const;
    void sendKey(unsigned keysym, bool down) const;

    std::unique_ptr<XSession> x11_;
    int vncSocket_ = -1;
    double scale_ = 1.0;
    // In the output's device pixels, as VNC addresses them; it starts in the far corner.
    mutable int pointerX_ = 0;
    mutable int pointerY_ = 0;
    mutable unsigned buttons_ = 0;
    std::string runtimeDir_;
    std::string swaySocket_;
    std::string shotPath_;
    std::unique_ptr<ChildProcess> sway_;
    std::unique_ptr<ChildProcess> vnc_;
    bool ready_ = false;
};
