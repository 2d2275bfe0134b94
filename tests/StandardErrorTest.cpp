// The end-to-end tests' reading of standard error: the graphics stack's probing noise passes, anything the
// program or SDL prints does not, even when it arrives among the stack's lines.
#include <gtest/gtest.h>

#include "harness/StandardError.h"

namespace {

// What Debian 14's Mesa prints under headless sway before it settles on a driver.
const std::string mesaProbing =
    "libEGL warning: failed to get driver name for fd -1\n\n"
    "libEGL warning: MESA-LOADER: failed to retrieve device information\n\n"
    "MESA: error: ZINK: vkCreateInstance failed (VK_ERROR_INCOMPATIBLE_DRIVER)\n"
    "libEGL warning: egl: failed to create dri2 screen\n";

TEST(GraphicsStackNoise, PassesTheStacksLinesAndNothingElse) {
    struct Case {
        const char* name;
        std::string standardError;
        bool passes;
    };
    const Case cases[] = {
        {"nothing at all", "", true},
        {"Mesa's probing", mesaProbing, true},
        {"the program's start-up line after the probing", mesaProbing + "Failed to initialize application\n", false},
        {"SDL's fatal Wayland line", "Wayland display connection closed by server (fatal)\n", false},
        {"a program line between the stack's",
         "libEGL warning: egl: failed to create dri2 screen\nFailed to create SDL renderer: no EGL\n\n", false},
        {"a last line without its end of line", "Failed to initialize Cairo renderer", false},
        {"another Mesa error than zink's", "MESA: error: out of memory\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<bool>(onlyGraphicsStackLines(c.standardError)), c.passes) << c.name;
    }
}

}  // namespace
