// Lumivane's entry point: `--help` and `--version` answer without a display; with no arguments (or only
// `--keep-gl`), one window, run until it is closed. Exit status 0 after a normal exit, 1 on a failure (a help or
// version text that could not be written included), 2 for an unknown argument.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "app/App.h"
#include "platform/Console.h"
#include "platform/DisplayConnection.h"
#include "platform/SoftwareGl.h"

// In a browser the program's frames are called by the browser's frame callback.
#if defined(__EMSCRIPTEN__)
#define LUMIVANE_BROWSER_FRAMES 1
#include <emscripten.h>
#endif

namespace {

#ifdef LUMIVANE_BROWSER_FRAMES
// In a browser page a loop cannot block: the browser calls one frame per display refresh
// (requestAnimationFrame), which a hidden tab does not get at all. SDL turns that timing into a zero timeout
// when its renderer presents without vsync, so each frame sets it back. When the loop has ended the program
// finishes here, as main would, since main's stack is left as it was when the loop began.
void browserFrame(void* data) {
    App& app = *static_cast<App*>(data);
    const std::optional<RunResult> result = app.step();
    if (!result) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        return;
    }
    emscripten_cancel_main_loop();
    // A page has no display connection to lose; a lost WebGL context that could not be replaced remains.
    if (*result == RunResult::RendererLost) {
        std::cerr << "The render device was lost and no renderer could be made again" << std::endl;
    }
    app.quit();
    emscripten_force_exit(*result == RunResult::Quit ? 0 : 1);
}
#endif

constexpr const char* usageHead =
    "Usage: lumivane [--help | --version | --keep-gl]\n"
    "Lumivane shows 2D vector drawing with Cairo on SDL3: an animated scene and one round button in a\n"
    "resizable window.\n"
    "\n"
    "Controls: point at the button to light it, click it to give it a new colour; Tab gives the button\n"
    "the keyboard's focus (a ring shows it), and Space or Enter then presses it as a click does; Escape\n"
    "or closing the window quits.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this and exit\n"
    "      --version  print the version and exit\n"
    "      --keep-gl  draw with OpenGL even where it runs on the processor (where SDL's software\n"
    "                 renderer is used instead, as it costs less there)\n"
    "\n"
    "Environment:\n";

#if !defined(SDL_PLATFORM_WINDOWS) && !defined(__EMSCRIPTEN__)
// What the first of a failed start's two lines means when it ends in "No available video device".
constexpr const char* noDisplayHint =
    "\n"
    "When no display is found (\"Failed to initialize SDL: No available video device\"), set DISPLAY for\n"
    "an X server or WAYLAND_DISPLAY for a Wayland compositor, or run lumivane inside a desktop session.\n";
#else
constexpr const char* noDisplayHint = "";
#endif

// SDL's names, in the order it tries them, from the SDL this program runs with: so the list is the one of
// the system it was built for (no x11 on Windows). Asking needs no SDL_Init and no display.
std::string driverNames(int (*count)(), const char* (*name)(int)) {
    std::string names;
    for (int i = 0; i < count(); ++i) {
        if (const char* driver = name(i)) {
            names += (names.empty() ? "" : ", ") + std::string(driver);
        }
    }
    return names;
}

std::string usage() {
    return std::string(usageHead) + "  SDL_VIDEO_DRIVER   the window system SDL uses, one of " +
           driverNames(SDL_GetNumVideoDrivers, SDL_GetVideoDriver) + "\n" +
           "  SDL_RENDER_DRIVER  the 2D renderer SDL uses, one of " +
           driverNames(SDL_GetNumRenderDrivers, SDL_GetRenderDriver) + "\n" + noDisplayHint;
}

// What a message box says above the program's own lines when a program started from Explorer fails
// (Windows alone shows one): what happened and what to try, in a user's words.
constexpr const char* failedStartAdvice =
    "Lumivane could not start.\n\n"
    "What to try: update the graphics driver and start Lumivane again. If SDL_VIDEO_DRIVER or "
    "SDL_RENDER_DRIVER is set in the environment, remove it, or set SDL_RENDER_DRIVER to software, which "
    "draws without the graphics card.\n\n"
    "What Lumivane reported:";
constexpr const char* stoppedAdvice =
    "Lumivane stopped because of an error.\n\n"
    "What to try: start it again; if it stops again, update the graphics driver.\n\n"
    "What Lumivane reported:";

// The length of the UTF-8 sequence a byte starts, 0 for a byte that starts none.
size_t sequenceLength(unsigned char byte) {
    if (byte < 0x80) {
        return 1;
    }
    if (byte >= 0xc2 && byte < 0xe0) {
        return 2;
    }
    if (byte >= 0xe0 && byte < 0xf0) {
        return 3;
    }
    return byte >= 0xf0 && byte < 0xf5 ? 4 : 0;
}

// An argument as the user's terminal can show it: a control character (C0, DEL, and C1 written in UTF-8)
// or a byte that is no part of valid UTF-8 comes out as a backslash, x and two hex digits, and a backslash
// as two, so that what is echoed can neither move the cursor nor clear the screen, and still says what was
// typed.
std::string printable(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = sequenceLength(byte);
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        }
        const bool c1 = valid && length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (!valid || c1 || byte < 0x20 || byte == 0x7f) {
            for (size_t k = 0; k < (c1 ? 2u : 1u); ++k) {
                const auto escaped = static_cast<unsigned char>(text[i + k]);
                out += {'\\', 'x', hex[escaped >> 4], hex[escaped & 15]};
            }
            i += c1 ? 2 : 1;
        } else {
            out += byte == '\\' ? std::string_view("\\\\") : text.substr(i, length);
            i += length;
        }
    }
    return out;
}

// Set when init() failed, for the words above a failure's lines.
bool startFailed = false;

// Everything the program does, its exit status returned.
int runLumivane(int argc, char* argv[]) {
    // One known option alone, or nothing: anything else is named back to the user.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i > 1 || (argument != "--help" && argument != "-h" && argument != "--version" && argument != "--keep-gl")) {
            std::cerr << "lumivane: unexpected argument '" << printable(argument) << "'\n"
                      << "Try 'lumivane --help' for more information." << std::endl;
            return 2;
        }
    }
    const bool keepGl = argc == 2 && std::string_view(argv[1]) == "--keep-gl";
    if (argc == 2 && !keepGl) {
        errno = 0;
        if (std::string_view(argv[1]) == "--version") {
            std::cout << "lumivane " LUMIVANE_VERSION << std::endl;
        } else {
            std::cout << usage() << std::flush;
        }
        // An answer that could not be written (a full disk, say) is a failure, as for any GNU program.
        if (!std::cout) {
            const int error = errno;
            const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
            std::cerr << "lumivane: write error" << reason << std::endl;
            return 1;
        }
        return 0;
    }

    keepGlOnSoftwareRasteriser(keepGl);
    App app("Lumivane", 800, 600);
    if (!app.init()) {
        startFailed = true;
        std::cerr << "Failed to initialize application" << std::endl;
        return 1;
    }
#ifdef LUMIVANE_BROWSER_FRAMES
    // Does not return: `app` stays on this stack while the browser calls the frames.
    emscripten_set_main_loop_arg(browserFrame, &app, 0, true);
#endif
    switch (app.run()) {
    case RunResult::Quit:
        return 0;
    case RunResult::RendererLost:
        std::cerr << "The render device was lost and no renderer could be made again" << std::endl;
        return 1;
    case RunResult::DisplayLost:
        std::cerr << displayLostMessage << std::endl;
        return 1;
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Started from Explorer rather than a terminal, no console window stays beside the program's own, and
    // the lines a failure prints are shown in a message box before the program ends.
    const bool consoleReleased = releaseOwnConsole();
    const int status = runLumivane(argc, argv);
    if (consoleReleased && status != 0) {
        showReleasedConsoleLines("Lumivane", startFailed ? failedStartAdvice : stoppedAdvice);
    }
    return status;
}
