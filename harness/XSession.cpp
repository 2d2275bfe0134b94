// The end-to-end harness's X server, window manager, input and screenshots.
#include "harness/XSession.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "harness/Patience.h"

namespace {

// A root window property of the harness's own, changed to mark a point in the stream of property changes.
constexpr const char* syncMark = "_LUMIVANE_HARNESS_MARK";

// Writes an authority file of one MIT-MAGIC-COOKIE-1 for any display (family FamilyWild, no address, no
// display number), readable by its owner alone: Xvfb reads its cookie from it, and its clients read it
// through XAUTHORITY. Each field is a 16-bit big-endian length and its bytes.
bool writeCookie(const std::string& path) {
    unsigned char cookie[16];
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    const bool drawn = random != nullptr && std::fread(cookie, 1, sizeof cookie, random) == sizeof cookie;
    if (random != nullptr) {
        std::fclose(random);
    }
    if (!drawn) {
        return false;
    }
    std::string record = {'\xff', '\xff', 0, 0, 0, 0, 0, 18};
    record += "MIT-MAGIC-COOKIE-1";
    record += {0, static_cast<char>(sizeof cookie)};
    record.append(reinterpret_cast<const char*>(cookie), sizeof cookie);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    return close(fd) == 0 && written;
}

}  // namespace

XSession::XSession(Options options) : windowManager_(options.windowManager) {
    // A screen as much larger as the announced density asks, so that windows sized for it still fit.
    const int screenScale = std::max(1, (options.xftDpi + 95) / 96);
    const int screenWidth = options.screenWidth > 0 ? options.screenWidth : 1280 * screenScale;
    const int screenHeight = options.screenHeight > 0 ? options.screenHeight : 1024 * screenScale;
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    // The session's folder first: it holds the server's cookie, and no other user can read it (mode 0700).
    runtimeDir_ = sessionFolder("x11");
    if (runtimeDir_.empty()) {
        return;
    }
    authority_ = runtimeDir_ + "/Xauthority";
    if (!writeCookie(authority_)) {
        std::fprintf(stderr, "could not write an X cookie to %s\n", authority_.c_str());
        return;
    }
    // Xvfb picks a free display itself and writes its number to standard output once it accepts clients;
    // with -auth it accepts only clients that show the cookie, so no other local user can watch or type.
    // Without -noreset it would forget the resources below when their client disconnects.
    server_ =
        std::make_unique<ChildProcess>("Xvfb", ChildProcess::Environment{},
                                       std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-nolisten",
                                                                "tcp", "-noreset", "-auth", authority_},
                                       ChildProcess::Output::OutputOnly);
    const std::string number = server_->readLine(20000);
    if (number.empty()) {
        return;
    }
    display_ = ":" + number;
    shotPath_ = std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/e2e-x" + number + "-" + std::to_string(getpid()) + ".png";
    std::filesystem::create_directories(LUMIVANE_TEST_OUTPUT_DIR);
    if (options.xftDpi > 0) {
        // The resources a desktop loads with xrdb, which SDL and toolkits read for the screen's density.
        ChildProcess resources("xprop", {{"DISPLAY", display_}, {"XAUTHORITY", authority_}},
                               {"-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                                "Xft.dpi:\t" + std::to_string(options.xftDpi) + "\n"});
        if (resources.wait(10000).exitStatus != 0) {
            display_.clear();
            return;
        }
    }

    if (windowManager_ == WindowManager::I3) {
        // A configuration of its own (the default one would start its first-run wizard); ready once it has
        // put the path of its command socket on the root window.
        const std::string config = runtimeDir_ + "/i3.config";
        std::ofstream(config) << "# i3 config file (v4)\nfocus_follows_mouse no\n";
        const std::string log = runtimeDir_.empty() ? "" : runtimeDir_ + "/i3.log";
        windowManagerProcess_ =
            std::make_unique<ChildProcess>("i3",
                                           ChildProcess::Environment{{"DISPLAY", display_},
                                                                     {"XAUTHORITY", authority_},
                                                                     {"PATH", searchPath()},
                                                                     {"HOME", runtimeDir_},
                                                                     {"XDG_RUNTIME_DIR", runtimeDir_}},
                                           std::vector<std::string>{"-c", config}, ChildProcess::Output::Discarded,
                                           ChildProcess::Inherit::Nothing, log);
        const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::seconds(10));
        while (windowManagerProcess_->running() && !windowManagerProcess_->hasEnded() &&
               !(wmReady_ = run("xprop -root I3_SOCKET_PATH | grep -q '\"'")) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!wmReady_) {
            std::fprintf(stderr, "i3 did not start on %s: %s\n", display_.c_str(),
                         windowManagerProcess_->endAndReport().c_str());
        }
        return;
    }
    if (windowManager_ == WindowManager::Openbox) {
        // A home of its own: sessions run side by side, and openbox keeps its session and cache files there.
        // Ready once it has put its (still empty) list of client windows on the root window. Now and then,
        // on a loaded machine, an openbox never gets that far: it is stopped and started again. What it
        // said goes to a log in the session's folder, printed when no attempt started.
        const std::string log = runtimeDir_.empty() ? "" : runtimeDir_ + "/openbox.log";
        std::string ends;
        for (int attempt = 0; attempt < 3 && !wmReady_; ++attempt) {
            windowManagerProcess_.reset();
            windowManagerProcess_ = std::make_unique<ChildProcess>(
                "openbox",
                ChildProcess::Environment{{"DISPLAY", display_},
                                          {"XAUTHORITY", authority_},
                                          {"PATH", searchPath()},
                                          {"HOME", runtimeDir_},
                                          {"XDG_RUNTIME_DIR", runtimeDir_}},
                std::vector<std::string>{}, ChildProcess::Output::Discarded, ChildProcess::Inherit::Nothing, log);
            const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::seconds(10));
            while (windowManagerProcess_->running() && !windowManagerProcess_->hasEnded() &&
                   !(wmReady_ = run("xprop -root _NET_CLIENT_LIST | grep -q '(WINDOW)'")) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (!wmReady_) {
                ends += "; attempt " + std::to_string(attempt + 1) + ": " + windowManagerProcess_->endAndReport();
            }
        }
        if (!wmReady_) {
            std::fprintf(stderr, "openbox did not start on %s%s\n", display_.c_str(), ends.c_str());
        }
        // The window manager's own list of client windows, every change of it, from before any client exists;
        // and the harness's mark, which clientsEverListed() changes to learn that the watch has caught up.
        // xprop watches only properties that exist when it starts.
        run("xprop -root -f " + std::string(syncMark) + " 8s -set " + syncMark + " 0");
        const ChildProcess::Environment env = {
            {"DISPLAY", display_}, {"XAUTHORITY", authority_}, {"WAYLAND_DISPLAY", ChildProcess::unset}};
        // Line-buffered, since its lines are read as they come and it is stopped with a signal.
        clientListWatch_ = std::make_unique<ChildProcess>(
            "/usr/bin/stdbuf", env,
            std::vector<std::string>{"-oL", "xprop", "-root", "-spy", "_NET_CLIENT_LIST", syncMark},
            ChildProcess::Output::OutputOnly);
    }
}

XSession::~XSession() {
    clientListWatch_.reset();
    for (ChildProcess* server : {windowManagerProcess_.get(), server_.get()}) {
        if (server != nullptr) {
            server->stop();
        }
    }
    removeSessionFolder(runtimeDir_);
}

std::string XSession::name() const {
    switch (windowManager_) {
    case WindowManager::Openbox:
        return "x11-openbox";
    case WindowManager::I3:
        return "x11-i3";
    case WindowManager::None:
        break;
    }
    return "x11";
}

bool XSession::i3Command(const std::string& command) const {
    // i3-msg finds i3's socket through the root window's I3_SOCKET_PATH, and fails when i3 refused the command.
    return windowManager_ == WindowManager::I3 && run("i3-msg -q '" + command + "'");
}

ChildProcess::Environment XSession::programEnvironment() const {
    // As on an X desktop: DISPLAY and no Wayland display, so SDL picks X11 itself; a desktop session always
    // has a runtime folder, where SDL looks for a Wayland compositor first.
    return {{"DISPLAY", display_},
            {"XAUTHORITY", authority_},
            {"WAYLAND_DISPLAY", ChildProcess::unset},
            {"SDL_VIDEO_DRIVER", ChildProcess::unset},
            {"XDG_RUNTIME_DIR", runtimeDir_}};
}

std::string XSession::clientPrefix() const {
    return "XAUTHORITY='" + authority_ + "' DISPLAY=" + display_ + " ";
}

bool XSession::run(const std::string& command) const {
    return std::system((clientPrefix() + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string XSession::capture(const std::string& command) const {
    return captureOutput(clientPrefix() + command + " 2>/dev/null");
}

std::string XSession::findWindow(int pid) const {
    // --sync waits until the window is mapped. But xdotool gives up at once, with nothing, when a window it
    // is reading goes away meanwhile (a window manager's frames come and go while a client maps; seen on an
    // emulated, loaded machine), so it is asked again until the deadline. The deadline keeps a broken start
    // from hanging the suite.
    const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::seconds(20));
    std::string ids;
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()).count();
        ids = captureOutput(clientPrefix() + "timeout " + std::to_string(std::max<long long>(1, left)) +
                            " xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                            " --name '^Lumivane$' 2>/dev/null");
        if (!ids.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return ids.substr(0, ids.find('\n'));
}

std::unique_ptr<Screenshot> XSession::screenshot(const std::string& window) const {
    run("import -window " + window + " png24:" + shotPath_);
    auto shot = std::make_unique<Screenshot>(cairo_image_surface_create_from_png(shotPath_.c_str()));
    std::remove(shotPath_.c_str());
    return shot;
}

bool XSession::size(const std::string& window, int& width, int& height) const {
    const std::string geometry =
        captureOutput(clientPrefix() + "xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    const size_t at = geometry.find("WIDTH=");
    return at != std::string::npos && std::sscanf(geometry.c_str() + at, "WIDTH=%d\nHEIGHT=%d", &width, &height) == 2;
}

void XSession::moveTo(const std::string& window, int x, int y) const {
    run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
}

void XSession::moveWindow(const std::string& window, int x, int y) const {
    run("xdotool windowmove --sync " + window + " " + std::to_string(x) + " " + std::to_string(y));
}

void XSession::button(int button, bool down) const {
    run(std::string("xdotool ") + (down ? "mousedown " : "mouseup ") + std::to_string(button));
}

void XSession::key(const std::string& name) const {
    run("xdotool key " + name);
}

void XSession::resize(const std::string& window, int width, int height) const {
    run("xdotool windowsize " + window + " " + std::to_string(width) + " " + std::to_string(height));
}

bool XSession::close(const std::string& window) const {
    // _NET_CLOSE_WINDOW to the window manager, which sends the window WM_DELETE_WINDOW.
    return windowManager_ != WindowManager::None && run("wmctrl -i -c " + window);
}

bool XSession::maximise(const std::string& window, bool on) const {
    if (windowManager_ == WindowManager::None) {
        return false;
    }
    return run("wmctrl -i -r " + window + " -b " + (on ? "add" : "remove") + ",maximized_vert,maximized_horz");
}

std::vector<std::string> XSession::clientsEverListed() const {
    if (!clientListWatch_) {
        return {};
    }
    // The X server reports property changes in the order they were made: once the watch prints the mark's
    // new value, it has printed every change of the client list made before it.
    const std::string mark = std::to_string(++syncMarks_);
    run("xprop -root -f " + std::string(syncMark) + " 8s -set " + syncMark + " " + mark);
    const std::string markLine = std::string(syncMark) + "(STRING) = \"" + mark + "\"";
    std::set<std::string> ids;
    const auto collect = [&ids](const std::string& line) {
        if (line.rfind("_NET_CLIENT_LIST", 0) != 0) {
            return;
        }
        for (size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2)) {
            ids.insert(line.substr(at, line.find_first_of(", ", at) - at));
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::seconds(10));
    bool caughtUp = false;
    while (!caughtUp && std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const std::string line = clientListWatch_->readLine(static_cast<int>(std::max<long long>(1, left.count())));
        caughtUp = line == markLine;
        collect(line);
    }
    clientListWatch_->sendSignal(SIGTERM);
    std::istringstream rest(clientListWatch_->wait(5000).standardOutput);
    for (std::string line; std::getline(rest, line);) {
        collect(line);
    }
    // A watch that never caught up could have missed a window: nothing is claimed then.
    if (!caughtUp) {
        return {};
    }
    return {ids.begin(), ids.end()};
}

std::string XSession::applicationId(const std::string& window) const {
    // WM_CLASS(STRING) = "instance", "class"
    const std::string wmClass = captureOutput(clientPrefix() + "xprop -id " + window + " WM_CLASS 2>/dev/null");
    const size_t end = wmClass.rfind('"');
    const size_t start = end == std::string::npos || end == 0 ? std::string::npos : wmClass.rfind('"', end - 1);
    return start == std::string::npos ? "" : wmClass.substr(start + 1, end - start - 1);
}
