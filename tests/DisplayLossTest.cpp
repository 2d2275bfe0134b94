// The real program when its display goes away under it: the X server or the Wayland compositor killed
// while the window is up. That is a failure, not a quit: status 1 and one line of the program's own, last.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harness/WaylandSession.h"
#include "harness/XSession.h"

namespace {

constexpr const char* lostLine = "Lost the connection to the display\n";

int occurrences(const std::string& text, const std::string& line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

struct Loss {
    const char* name;
    std::function<std::unique_ptr<WindowSystem>()> start;
    std::function<void(const WindowSystem&)> kill;
};

void PrintTo(const Loss& loss, std::ostream* out) {
    *out << loss.name;
}

const Loss losses[] = {
    {"X11", [] { return std::make_unique<XSession>(); },
     [](const WindowSystem& s) { static_cast<const XSession&>(s).killServer(); }},
// The sanitized build's software renderer cannot start under Wayland (see the end-to-end tests).
#ifndef LUMIVANE_SANITIZED
    {"Wayland", [] { return std::make_unique<WaylandSession>(); },
     [](const WindowSystem& s) { static_cast<const WaylandSession&>(s).killCompositor(); }},
#endif
};

class DisplayLoss : public testing::TestWithParam<Loss> {};

TEST_P(DisplayLoss, ALostDisplayEndsWithStatusOneAndTheProgramsOwnLine) {
    const auto session = GetParam().start();
    ASSERT_TRUE(session->started()) << session->name() << " did not start";
    ProgramWindow window(*session);
    ASSERT_TRUE(window.found());
    ASSERT_TRUE(window.waitUntil([](const Screenshot& shot) { return shot.width() == 800; }));

    GetParam().kill(*session);
    const ProcessResult result = window.process().wait(10000);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    // The window system's library may log its own view first; the program's line comes once, and last.
    EXPECT_EQ(occurrences(result.standardError, lostLine), 1) << result.standardError;
    const std::string line = lostLine;
    EXPECT_TRUE(result.standardError.size() >= line.size() &&
                result.standardError.compare(result.standardError.size() - line.size(), line.size(), line) == 0)
        << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(Sessions, DisplayLoss, testing::ValuesIn(losses),
                         [](const testing::TestParamInfo<Loss>& info) { return info.param.name; });

}  // namespace
