// Screenshots, the shell helper and the program window shared by every window system session.
#include "harness/WindowSystem.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "harness/Patience.h"

std::string captureOutput(const std::string& command) {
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

std::string searchPath() {
    const char* path = getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

uint32_t Screenshot::argb(int x, int y) const {
    if (!valid() || x < 0 || y < 0 || x >= width() || y >= height()) {
        return 0;
    }
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return 0xff000000u | reinterpret_cast<const uint32_t*>(row)[x];
}

ProgramWindow::ProgramWindow(const WindowSystem& session, const ChildProcess::Environment& environment,
                             const std::vector<std::string>& launcher)
    : session_(session) {
    ChildProcess::Environment env = session.programEnvironment();
    env.insert(env.end(), environment.begin(), environment.end());
    // The build's own program, unless LUMIVANE_PROGRAM_COMMAND names another way to start one (words
    // separated by spaces), such as an installed package's program inside a root file system.
    std::vector<std::string> command = launcher;
    if (const char* other = getenv("LUMIVANE_PROGRAM_COMMAND"); other != nullptr && *other != '\0') {
        std::istringstream words(other);
        for (std::string word; words >> word;) {
            command.push_back(word);
        }
    } else {
        command.emplace_back(LUMIVANE_EXECUTABLE);
    }
    process_ = std::make_unique<ChildProcess>(command.front(), env,
                                              std::vector<std::string>(command.begin() + 1, command.end()));
    if (process_->running()) {
        windowId_ = session.findWindow(process_->pid());
    }
}

std::string ProgramWindow::keepScreenshot(const std::string& name) const {
    std::filesystem::create_directories(LUMIVANE_TEST_OUTPUT_DIR);
    const std::string path =
        std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/" + name + "-" + std::to_string(process_->pid()) + ".png";
    return screenshot()->writePng(path) ? path : "(none could be taken)";
}

bool ProgramWindow::waitUntil(const std::function<bool(const Screenshot&)>& check,
                              std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + patient(timeout);
    do {
        const auto shot = screenshot();
        if (shot->valid() && check(*shot)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string sessionFolder(const std::string& kind) {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lumivane-" + kind + "-XXXXXX";
    return mkdtemp(name.data()) != nullptr ? name : std::string();
}

void removeSessionFolder(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::milliseconds(3000));
    for (std::error_code error;;) {
        std::filesystem::remove_all(folder, error);
        if (!std::filesystem::exists(folder, error) || std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
