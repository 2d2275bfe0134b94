// The end-to-end harness's X server, program window, input and screenshots.
#include "support/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

// Runs a shell command and returns what it printed, trimmed.
std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            out.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

}  // namespace

long Screenshot::rgb(int x, int y) const {
    if (!valid() || x < 0 || y < 0 || x >= width() || y >= height()) {
        return -1;
    }
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
}

XSession::XSession() {
    // Xvfb picks a free display itself and writes its number to fd 3 once it accepts clients.
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1280x1024x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&fd, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) {
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }
}

XSession::~XSession() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool XSession::run(const std::string& command) const {
    return std::system(("DISPLAY=" + display_ + " " + command + " >/dev/null 2>&1").c_str()) == 0;
}

ProgramWindow::ProgramWindow(const XSession& x, const ChildProcess::Environment& environment,
                             const std::vector<std::string>& launcher)
    : x_(x) {
    ChildProcess::Environment env = {{"DISPLAY", x.display()}, {"SDL_VIDEO_DRIVER", "x11"}};
    env.insert(env.end(), environment.begin(), environment.end());
    if (launcher.empty()) {
        process_ = std::make_unique<ChildProcess>(LUMIVANE_EXECUTABLE, env);
    } else {
        std::vector<std::string> arguments(launcher.begin() + 1, launcher.end());
        arguments.emplace_back(LUMIVANE_EXECUTABLE);
        process_ = std::make_unique<ChildProcess>(launcher.front(), env, arguments);
    }
    // --sync waits until the window is mapped; the timeout keeps a broken start from hanging the suite.
    windowId_ = capture("DISPLAY=" + x.display() + " timeout 20 xdotool search --sync --onlyvisible --pid " +
                        std::to_string(process_->pid()) + " --name '^Lumivane$' 2>/dev/null | head -n 1");
    shotPath_ = std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/e2e-" + std::to_string(getpid()) + ".png";
    std::system(("mkdir -p " + std::string(LUMIVANE_TEST_OUTPUT_DIR)).c_str());
}

std::unique_ptr<Screenshot> ProgramWindow::screenshot() const {
    x_.run("import -window " + windowId_ + " png24:" + shotPath_);
    auto shot = std::make_unique<Screenshot>(cairo_image_surface_create_from_png(shotPath_.c_str()));
    std::remove(shotPath_.c_str());
    return shot;
}

bool ProgramWindow::size(int& width, int& height) const {
    const std::string geometry =
        capture("DISPLAY=" + x_.display() + " xdotool getwindowgeometry --shell " + windowId_ + " 2>/dev/null");
    return std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d\nHEIGHT=%d", &width, &height) == 2;
}

void ProgramWindow::moveTo(int x, int y) const {
    x_.run("xdotool mousemove --window " + windowId_ + " " + std::to_string(x) + " " + std::to_string(y));
}

void ProgramWindow::moveWindow(int x, int y) const {
    x_.run("xdotool windowmove --sync " + windowId_ + " " + std::to_string(x) + " " + std::to_string(y));
}

void ProgramWindow::buttonDown(int button) const {
    x_.run("xdotool mousedown " + std::to_string(button));
}

void ProgramWindow::buttonUp(int button) const {
    x_.run("xdotool mouseup " + std::to_string(button));
}

void ProgramWindow::key(const std::string& name) const {
    x_.run("xdotool key " + name);
}

void ProgramWindow::resize(int width, int height) const {
    x_.run("xdotool windowsize " + windowId_ + " " + std::to_string(width) + " " + std::to_string(height));
}

bool ProgramWindow::waitUntil(const std::function<bool(const Screenshot&)>& check,
                              std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        const auto shot = screenshot();
        if (shot->valid() && check(*shot)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
