// The end-to-end harness's headless Wayland compositor, its virtual input devices and screenshots.
#include "harness/WaylandSession.h"

#include <glob.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "harness/Patience.h"

namespace {

constexpr const char* waylandDisplay = "wayland-1";

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string firstMatch(const std::string& pattern) {
    glob_t found;
    std::string path;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        path = found.gl_pathv[0];
    }
    globfree(&found);
    return path;
}

bool readExactly(int fd, void* data, size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    return write(fd, data, size) == static_cast<ssize_t>(size);
}

// Up to 30 s: a compositor starting beside a loaded build can take far longer than its usual fraction of
// a second, and waiting costs nothing when it is quick.
// Gives up at once when the server that should answer has ended.
template <typename Check>
bool waitFor(const ChildProcess& server, Check check, int tries = 1200) {
    for (int i = 0; i < patient(tries) && server.running() && !server.hasEnded(); ++i) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

WaylandSession::WaylandSession(Options options) {
    if (options.choice == Choice::NamedBesideX11) {
        x11_ = std::make_unique<XSession>();
    }
    runtimeDir_ = sessionFolder("wayland");
    if (runtimeDir_.empty()) {
        return;
    }
    shotPath_ = runtimeDir_ + "/shot.png";
    scale_ = std::max(1.0, options.outputScale);
    pointerX_ = static_cast<int>(1280 * scale_) - 1;
    pointerY_ = static_cast<int>(1024 * scale_) - 1;
    {
        std::ofstream config(runtimeDir_ + "/sway.config");
        config << "xwayland disable\n"
                  "output HEADLESS-1 resolution "
               << static_cast<int>(1280 * scale_) << "x" << static_cast<int>(1024 * scale_) << " position 0 0 scale "
               << scale_
               << "\n"
                  "default_border none\n"
                  "default_floating_border none\n"
                  "focus_follows_mouse yes\n"
                  "for_window [app_id=\"lumivane\"] floating enable, move position 0 0\n";
    }
    chmod((runtimeDir_ + "/sway.config").c_str(), 0644);

    std::vector<std::string> sway = {"sway", "-c", runtimeDir_ + "/sway.config"};
    if (geteuid() == 0) {
        // The compositor's runtime folder belongs to the user it runs as; root's clients reach it anyway.
        if (const passwd* nobody = getpwnam("nobody")) {
            if (chown(runtimeDir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                return;
            }
        }
        sway.insert(sway.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    chmod(runtimeDir_.c_str(), 0700);
    const ChildProcess::Environment base = {
        {"PATH", searchPath()}, {"HOME", runtimeDir_}, {"XDG_RUNTIME_DIR", runtimeDir_}};
    // Each server's standard error goes to a log in the session's folder, printed when it did not get ready.
    auto server = [this](const std::vector<std::string>& command, ChildProcess::Environment env,
                         const std::string& log) {
        return std::make_unique<ChildProcess>(
            command.front(), env, std::vector<std::string>(command.begin() + 1, command.end()),
            ChildProcess::Output::Discarded, ChildProcess::Inherit::Nothing, runtimeDir_ + "/" + log);
    };
    ChildProcess::Environment swayEnv = base;
    swayEnv.insert(swayEnv.end(),
                   {{"WLR_BACKENDS", "headless"}, {"WLR_RENDERER", "pixman"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}});
    sway_ = server(sway, swayEnv, "sway.log");
    if (!waitFor(*sway_, [&] {
            swaySocket_ = firstMatch(runtimeDir_ + "/sway-ipc.*.sock");
            return exists(runtimeDir_ + "/" + waylandDisplay) && !swaySocket_.empty() && run("swaymsg -t get_version");
        })) {
        std::fprintf(stderr, "sway did not start: %s\n", sway_->endAndReport().c_str());
        return;
    }
    // The headless seat gets a pointer and a keyboard only while a virtual device exists.
    ChildProcess::Environment vncEnv = base;
    vncEnv.emplace_back("WAYLAND_DISPLAY", waylandDisplay);
    vnc_ = server({"wayvnc", "-u", runtimeDir_ + "/vnc.sock"}, vncEnv, "wayvnc.log");
    ready_ = waitFor(*vnc_, [&] { return exists(runtimeDir_ + "/vnc.sock") && connectInput(); }) &&
             waitFor(*sway_,
                     [&] { return capture("swaymsg -t get_seats").find("\"capabilities\": 3") != std::string::npos; });
    if (!ready_) {
        std::fprintf(stderr, "the Wayland session's input did not start: wayvnc %s; sway %s\n",
                     vnc_->hasEnded() ? vnc_->endAndReport().c_str() : "runs",
                     sway_->hasEnded() ? sway_->endAndReport().c_str() : "runs");
    }
    // The pointer waits in the output's far corner, outside every window, since grim draws it into screenshots.
    sendPointer();
}

bool WaylandSession::connectInput() {
    // wayvnc's socket file exists from its bind() on, a moment before it listens: a refused or broken
    // attempt is closed, and the caller tries again.
    if (vncSocket_ >= 0) {
        ::close(vncSocket_);
        vncSocket_ = -1;
    }
    vncSocket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtimeDir_ + "/vnc.sock";
    if (vncSocket_ < 0 || path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    if (connect(vncSocket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    // RFB 3.8: versions, the security type "None", then ClientInit asking to share the desktop.
    char version[12];
    unsigned char count = 0;
    if (!readExactly(vncSocket_, version, sizeof version) || !writeAll(vncSocket_, "RFB 003.008\n", 12) ||
        !readExactly(vncSocket_, &count, 1) || count == 0) {
        return false;
    }
    std::vector<unsigned char> types(count);
    if (!readExactly(vncSocket_, types.data(), types.size())) {
        return false;
    }
    const unsigned char none = 1, shared = 1;
    unsigned char result[4];
    if (std::find(types.begin(), types.end(), none) == types.end() || !writeAll(vncSocket_, &none, 1) ||
        !readExactly(vncSocket_, result, 4) || (result[0] | result[1] | result[2] | result[3]) != 0 ||
        !writeAll(vncSocket_, &shared, 1)) {
        return false;
    }
    // ServerInit: size, pixel format, and the desktop's name.
    unsigned char init[24];
    if (!readExactly(vncSocket_, init, sizeof init)) {
        return false;
    }
    std::vector<char> name(static_cast<size_t>(init[20] << 24 | init[21] << 16 | init[22] << 8 | init[23]));
    return readExactly(vncSocket_, name.data(), name.size());
}

void WaylandSession::sendPointer() const {
    const unsigned char event[6] = {5,
                                    static_cast<unsigned char>(buttons_),
                                    static_cast<unsigned char>(pointerX_ >> 8),
                                    static_cast<unsigned char>(pointerX_),
                                    static_cast<unsigned char>(pointerY_ >> 8),
                                    static_cast<unsigned char>(pointerY_)};
    writeAll(vncSocket_, event, sizeof event);
    // Let the compositor deliver it before the next request is made through another channel.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void WaylandSession::sendKey(unsigned keysym, bool down) const {
    const unsigned char event[8] = {4,
                                    static_cast<unsigned char>(down),
                                    0,
                                    0,
                                    static_cast<unsigned char>(keysym >> 24),
                                    static_cast<unsigned char>(keysym >> 16),
                                    static_cast<unsigned char>(keysym >> 8),
                                    static_cast<unsigned char>(keysym)};
    writeAll(vncSocket_, event, sizeof event);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

WaylandSession::~WaylandSession() {
    if (vncSocket_ >= 0) {
        ::close(vncSocket_);
    }
    for (ChildProcess* server : {vnc_.get(), sway_.get()}) {
        if (server != nullptr) {
            server->stop();
        }
    }
    removeSessionFolder(runtimeDir_);
}

ChildProcess::Environment WaylandSession::programEnvironment() const {
    ChildProcess::Environment env = {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", waylandDisplay}};
    if (x11_) {
        env.push_back({"DISPLAY", x11_->display()});
        env.push_back({"XAUTHORITY", x11_->authority()});
        env.push_back({"SDL_VIDEO_DRIVER", "wayland"});
    } else {
        env.push_back({"DISPLAY", ChildProcess::unset});
        env.push_back({"SDL_VIDEO_DRIVER", ChildProcess::unset});
    }
    return env;
}

std::string WaylandSession::capture(const std::string& command) const {
    return captureOutput("XDG_RUNTIME_DIR=" + runtimeDir_ + " WAYLAND_DISPLAY=" + waylandDisplay +
                         " SWAYSOCK=" + swaySocket_ + " " + command + " 2>/dev/null");
}

bool WaylandSession::run(const std::string& command) const {
    return std::system(("XDG_RUNTIME_DIR=" + runtimeDir_ + " WAYLAND_DISPLAY=" + waylandDisplay +
                        " SWAYSOCK=" + swaySocket_ + " " + command + " >/dev/null 2>&1")
                           .c_str()) == 0;
}

std::string WaylandSession::findWindow(int pid) const {
    // Mapped, titled, and moved to the output's corner by the rule in the configuration.
    const std::string query =
        "swaymsg -t get_tree | jq -r '.. | objects | select(.pid? == " + std::to_string(pid) +
        " and .name == \"Lumivane\" and .visible == true and .rect.x == 0 and .rect.y == 0) | .id'";
    std::string id;
    if (!sway_) {
        return id;
    }
    waitFor(
        *sway_,
        [&] {
            id = capture(query);
            id = id.substr(0, id.find('\n'));
            return !id.empty();
        },
        800);
    return id;
}

bool WaylandSession::geometry(const std::string& window, int& x, int& y, int& width, int& height) const {
    const std::string rect = capture("swaymsg -t get_tree | jq -r '.. | objects | select(.id? == " + window +
                                     ") | \"\\(.rect.x) \\(.rect.y) \\(.rect.width) \\(.rect.height)\"'");
    return std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4;
}

std::unique_ptr<Screenshot> WaylandSession::screenshot(const std::string& window) const {
    int x = 0, y = 0, w = 0, h = 0;
    if (geometry(window, x, y, w, h)) {
        run("grim -t png -l 0 -g '" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
            std::to_string(h) + "' " + shotPath_);
    }
    auto shot = std::make_unique<Screenshot>(cairo_image_surface_create_from_png(shotPath_.c_str()));
    std::remove(shotPath_.c_str());
    return shot;
}

bool WaylandSession::size(const std::string& window, int& width, int& height) const {
    int x = 0, y = 0;
    return geometry(window, x, y, width, height);
}

void WaylandSession::moveTo(const std::string& window, int x, int y) const {
    int wx = 0, wy = 0, w = 0, h = 0;
    geometry(window, wx, wy, w, h);
    pointerX_ = static_cast<int>(std::lround((wx + x) * scale_));
    pointerY_ = static_cast<int>(std::lround((wy + y) * scale_));
    sendPointer();
}

void WaylandSession::button(int button, bool down) const {
    // VNC's button mask: bit 0 is the left button, bit 2 the right.
    const unsigned bit = 1u << (button - 1);
    buttons_ = down ? buttons_ | bit : buttons_ & ~bit;
    sendPointer();
}

void WaylandSession::key(const std::string& name) const {
    // The X keysyms VNC speaks; the tests press only these.
    const unsigned keysym = name == "Escape" ? 0xff1b : name == "space" ? 0x20 : name == "Tab" ? 0xff09 : 0;
    if (keysym != 0) {
        sendKey(keysym, true);
        sendKey(keysym, false);
    }
}

void WaylandSession::resize(const std::string& window, int width, int height) const {
    run("swaymsg '[con_id=" + window + "] resize set " + std::to_string(width) + " " + std::to_string(height) +
        ", move position 0 0'");
}

bool WaylandSession::close(const std::string& window) const {
    return run("swaymsg '[con_id=" + window + "] kill'");
}

std::string WaylandSession::applicationId(const std::string& window) const {
    return capture("swaymsg -t get_tree | jq -r '.. | objects | select(.id? == " + window + ") | .app_id'");
}
