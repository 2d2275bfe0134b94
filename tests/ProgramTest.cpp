// The real lumivane executable run as a process: its command line, which answers with no display at all
// (and fails when the answer cannot be written); under SDL's headless video drivers, what standard error
// and the exit status say when start-up fails, and a clean exit on a quit request.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness/Process.h"

namespace {

// No display of any kind, and a video driver that cannot start: an answer that needed video would fail.
const ChildProcess::Environment noDisplay = {
    {"DISPLAY", ChildProcess::unset}, {"WAYLAND_DISPLAY", ChildProcess::unset}, {"SDL_VIDEO_DRIVER", "no-such-driver"}};

TEST(Program, HelpAndVersionAnswerWithoutADisplay) {
    const struct {
        std::vector<std::string> arguments;
        std::string outputStart;
    } cases[] = {
        {{"--help"}, "Usage: lumivane [--help | --version | --keep-gl]\n"},
        {{"-h"}, "Usage: lumivane [--help | --version | --keep-gl]\n"},
        {{"--version"}, "lumivane " LUMIVANE_VERSION "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        ChildProcess program(LUMIVANE_EXECUTABLE, noDisplay, c.arguments);
        const ProcessResult result = program.wait(20000);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput.rfind(c.outputStart, 0), 0u) << result.standardOutput;
        EXPECT_EQ(result.standardError, "");
    }
    // The usage names what a user needs: the controls, the two SDL variables that choose the drivers with
    // this system's drivers (Linux's window systems, no Windows one), and what to do when no display is found.
    ChildProcess help(LUMIVANE_EXECUTABLE, noDisplay, {"--help"});
    const std::string usage = help.wait(20000).standardOutput;
    for (const char* words :
         {"Escape", "click", "SDL_VIDEO_DRIVER   the window system SDL uses, one of ", "x11", "wayland",
          "SDL_RENDER_DRIVER  the 2D renderer SDL uses, one of ", "software", "No available video device",
          "set DISPLAY for\nan X server or WAYLAND_DISPLAY for a Wayland compositor, or run lumivane inside a "
          "desktop"}) {
        EXPECT_NE(usage.find(words), std::string::npos) << words << " in\n" << usage;
    }
    EXPECT_EQ(usage.find("windows"), std::string::npos) << usage;
}

TEST(Program, HelpOrVersionThatCannotBeWrittenIsOneLineAndStatusOne) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // Standard output on a device that is always full, as a full disk would be.
        ChildProcess program("/bin/sh", noDisplay,
                             {"-c", "exec \"$0\" \"$1\" >/dev/full", LUMIVANE_EXECUTABLE, option});
        const ProcessResult result = program.wait(20000);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardError, "lumivane: write error: No space left on device\n");
    }
}

TEST(Program, AnyOtherArgumentIsNamedOnOneLineWithTheHintAndExitsTwo) {
    const struct {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"picture.png"}, "picture.png"},
        {{"--help", "--version"}, "--version"},
        {{"--version", "extra"}, "extra"},
        {{"-"}, "-"},
        // Control characters come back escaped, so that echoing them cannot work the terminal.
        {{"\x1b[2Jcleared"}, "\\x1b[2Jcleared"},
        {{"two\nlines\ttab\a"}, "two\\x0alines\\x09tab\\x07"},
        {{"del\x7f"}, "del\\x7f"},
        {{"c1\xc2\x9b"
          "31m"},
         "c1\\xc2\\x9b31m"},
        {{"not utf-8 \xff\xc3"}, "not utf-8 \\xff\\xc3"},
        {{"back\\slash"}, "back\\\\slash"},
        {{"caf\xc3\xa9 \xe2\x9c\x93"}, "caf\xc3\xa9 \xe2\x9c\x93"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        ChildProcess program(LUMIVANE_EXECUTABLE, noDisplay, c.arguments);
        const ProcessResult result = program.wait(20000);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, std::string("lumivane: unexpected argument '") + c.named +
                                            "'\nTry 'lumivane --help' for more information.\n");
    }
}

TEST(Program, FailedStartUpPrintsExactlyTwoLinesAndExitsOne) {
    const struct {
        const char* name;
        ChildProcess::Environment environment;
        const char* firstLine;
    } cases[] = {
        {"unknown video driver", {{"SDL_VIDEO_DRIVER", "no-such-driver"}}, "Failed to initialize SDL: "},
        {"unknown render driver",
         {{"SDL_VIDEO_DRIVER", "offscreen"}, {"SDL_RENDER_DRIVER", "no-such-driver"}},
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
