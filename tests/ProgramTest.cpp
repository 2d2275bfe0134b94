// The real lumivane executable run as a process under SDL's headless video drivers: what standard error
// and the exit status say when start-up fails, and a clean exit on a quit request.
#include <gtest/gtest.h>
#include <signal.h>


#include "support/Process.h"

namespace {

TEST(Program, FailedStartUpPrintsExactlyTwoLinesAndExitsOne) {
    const struct {
        const char* name;
        ChildProcess::Environment environment;
        const char* firstLine;
    } cases[] = {
        {"unknown video driver", {{"SDL_VIDEO_DRIVER", "no-such-driver"}}, "Failed to initialize SDL: "},
        {"unknown render driver", {{"SDL_VIDEO_DRIVER", "offscreen"}, {"SDL_RENDER_DRIVER", "no-such-driver"}},
         "Failed to create SDL renderer: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess program(LUMIVANE_EXECUTABLE, c.environment);
        const ProcessResult result = program.wait(20000);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(linesStartWith(result.standardError, {c.firstLine, "Failed to initialize application"}))
            << result.standardError;
    }
}

TEST(Program, QuitRequestExitsZero) {
    // SDL turns SIGTERM into a quit event once it has installed its handler during start-up.
    for (const char* driver : {"offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        ChildProcess program(LUMIVANE_EXECUTABLE, {{"SDL_VIDEO_DRIVER", driver}});
        ASSERT_TRUE(program.waitUntilHandling(SIGTERM, 20000));
        program.sendSignal(SIGTERM);
        const ProcessResult result = program.wait(20000);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, "");
    }
}

}  // namespace
