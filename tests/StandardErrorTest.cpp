// The end-to-end tests' reading of standard error: any line of the program's own failure messages fails a
// run, even among other libraries' lines; what Mesa, EGL, a driver or SDL print, on any release, does not.
// And every message the program's sources write to standard error is one the reading knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/StandardError.h"

namespace {

// What Debian 14's Mesa prints under headless sway before it settles on a driver.
const std::string mesaProbing =
    "libEGL warning: failed to get driver name for fd -1\n\n"
    "libEGL warning: MESA-LOADER: failed to retrieve device information\n\n"
    "MESA: error: ZINK: vkCreateInstance failed (VK_ERROR_INCOMPATIBLE_DRIVER)\n"
    "libEGL warning: egl: failed to create dri2 screen\n";

// The same probing as a newer Mesa words it.
const std::string newerMesaProbing =
    "MESA-EGL: warning: failed to get driver name for fd -1\n"
    "MESA-EGL: warning: egl: failed to create dri2 screen\n";

TEST(StandardError, OnlyTheProgramsOwnFailureLinesFailARun) {
    struct Case {
        const char* name;
        std::string standardError;
        bool passes;
    };
    const Case cases[] = {
        {"nothing at all", "", true},
        {"Debian 14's Mesa probing", mesaProbing, true},
        {"a newer Mesa's probing", newerMesaProbing, true},
        {"another Mesa error than zink's", "MESA: error: out of memory\n", true},
        {"a library's line that mentions a failure", "libEGL warning: DRI3: Failed to open the device\n", true},
        {"SDL's fatal Wayland line alone", "Wayland display connection closed by server (fatal)\n", true},
        {"the program's start-up line after a newer Mesa's probing",
         newerMesaProbing + "Failed to create SDL renderer: no EGL\nFailed to initialize application\n", false},
        {"the program's start-up line after the probing", mesaProbing + "Failed to initialize application\n", false},
        {"a program line between the stack's",
         "libEGL warning: egl: failed to create dri2 screen\nFailed to create SDL renderer: no EGL\n\n", false},
        {"a last line without its end of line", "Failed to initialize Cairo renderer", false},
        {"the lost display after SDL's line",
         "Wayland display connection closed by server (fatal)\nLost the connection to the display\n", false},
        {"the lost render device", "The render device was lost and no renderer could be made again\n", false},
        {"a rebuild's failure", "Failed to create SDL texture: Texture dimensions are limited to 16384x16384\n", false},
        {"a failed write of the version", "lumivane: write error: No space left on device\n", false},
        {"a window past the presenter's cap",
         "The window's 5000x4000 pixels are more than the presenter holds (buffers of 64 MiB): frames are drawn "
         "at 4579x3663 and scaled up to the window\n",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<bool>(noProgramFailureLines(c.standardError)), c.passes) << c.name;
    }
}

// Each `std::cerr << "..."` of the program's sources begins with a line the reading takes for a failure, so
// that a new message cannot slip past the end-to-end tests unrecognised.
TEST(StandardError, EveryMessageOfTheProgramsSourcesIsKnown) {
    int messages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(LUMIVANE_PROGRAM_SOURCE_DIR)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        const std::string opening = "std::cerr << \"";
        for (size_t at = source.find(opening); at != std::string::npos; at = source.find(opening, at + 1)) {
            const size_t start = at + opening.size();
            const std::string message = source.substr(start, source.find('"', start) - start);
            EXPECT_TRUE(isProgramFailureLine(message)) << entry.path().filename() << ": \"" << message << "\"";
            ++messages;
        }
    }
    EXPECT_GE(messages, 10) << "the sources' messages were not found under " LUMIVANE_PROGRAM_SOURCE_DIR;
}

}  // namespace
