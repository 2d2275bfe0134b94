// The real program under valgrind's memcheck in a real X server: started, resized fifty times, pointed at,
// clicked and closed with Escape, it must lose no memory and make no invalid access.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness/ButtonFace.h"
#include "harness/XSession.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's summary lines, without valgrind's "==pid==" prefixes, for the test's output.
std::string summaryLines(const std::string& log) {
    std::istringstream lines(log);
    std::string line, picked;
    bool inLeakSummary = false;
    while (std::getline(lines, line)) {
        const size_t text = line.find("== ");
        const std::string body = text == std::string::npos ? line : line.substr(text + 3);
        inLeakSummary = inLeakSummary || body.rfind("LEAK SUMMARY", 0) == 0;
        if ((inLeakSummary && body.find(" lost: ") != std::string::npos) || body.rfind("ERROR SUMMARY", 0) == 0 ||
            body.find("All heap blocks were freed") != std::string::npos) {
            picked += body + "\n";
        }
    }
    return picked;
}

// valgrind's exit status when it has counted an error, apart from the program's own 0, 1 and 2.
constexpr int memcheckErrorStatus = 99;

TEST(Memcheck, AWholeSessionLosesNothingAndTouchesNoInvalidMemory) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    const std::string log = std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/memcheck-" + std::to_string(getpid()) + ".log";
    std::remove(log.c_str());

    // SDL's software renderer: a GL driver under valgrind is slow and reports Mesa's own leaks, which say
    // nothing about this program. Forty frames per stack, not valgrind's twelve: with Debian 14's expat (2.9)
    // and fontconfig (2.17) the configuration parse runs deeper, and a stack cut at twelve frames ends
    // inside expat, before the fontconfig caller that the suppressions name.
    ProgramWindow window(x, {{"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}},
                         {LUMIVANE_VALGRIND, "--tool=memcheck", "--num-callers=40", "--leak-check=full",
                          "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect",
                          "--error-exitcode=" + std::to_string(memcheckErrorStatus),
                          "--suppressions=" LUMIVANE_VALGRIND_SUPPRESSIONS, "--log-file=" + log});
    ASSERT_TRUE(window.found()) << "no window titled Lumivane appeared under valgrind";

    // The X server's screen is 1280 by 1024; from the top-left corner every size below fits on it.
    x.moveWindow(window.id(), 0, 0);

    // Fifty resizes, each waited for until the window shows the button at its new place, so that every one
    // of them really rebuilds the buffers rather than being merged with the next.
    int resizes = 0;
    for (int i = 0; i < 50; ++i) {
        const int w = i % 2 ? 420 + 7 * i : 1100 - 5 * i;
        const int h = i % 2 ? 330 + 3 * i : 900 - 4 * i;
        window.resize(w, h);
        const ButtonFace face(w, h, false, false);
        ASSERT_TRUE(window.waitUntil(
            [&](const Screenshot& shot) { return shot.width() == w && shot.height() == h && face.shownIn(shot); },
            std::chrono::seconds(30)))
            << "resize " << i << " to " << w << "x" << h;
        ++resizes;
    }

    // Pointer traffic across the button and three clicks on it, then Escape; the window handles its events
    // in order, so all of them are handled before it quits.
    int w = 0, h = 0;
    ASSERT_TRUE(window.size(w, h));
    const int cx = w - 150, cy = h / 2;
    for (int step = 0; step <= 40; ++step) {
        window.moveTo(cx - 200 + 10 * step, cy + (step % 5) * 10 - 20);
    }
    for (int click = 0; click < 3; ++click) {
        window.moveTo(cx, cy);
        window.buttonDown(1);
        window.buttonUp(1);
    }
    // A press that leaves the button before its release.
    window.buttonDown(1);
    window.moveTo(10, 10);
    window.buttonUp(1);
    window.key("Escape");

    const ProcessResult result = window.process().wait(120000);
    const std::string report = readFile(log);
    // The leak kinds are counted as errors too, so valgrind's verdict covers every invalid read or write, use
    // of uninitialised memory, bad free and leak outside the documented library caches; the log says which.
    EXPECT_NE(result.exitStatus, memcheckErrorStatus) << "memcheck counted errors; its log:\n" << report;
    EXPECT_EQ(result.exitStatus, 0) << report;
    EXPECT_EQ(result.standardError, "");
    ASSERT_NE(report.find("ERROR SUMMARY"), std::string::npos) << "memcheck wrote no summary to " << log;
    std::cout << "valgrind memcheck after " << resizes << " resizes:\n" << summaryLines(report);
}

}  // namespace
