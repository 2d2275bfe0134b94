// Windows that the desktop hides in ways SDL 3.2's X11 driver does not report, with the application in this
// process on a real X server: a window on another of i3's workspaces, and one covered whole by another
// window where no compositor runs (openbox, and no window manager at all). While it cannot be seen no frame
// is presented; seen again, frames come again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/App.h"
#include "harness/Faults.h"
#include "harness/Patience.h"
#include "harness/Peers.h"
#include "harness/ScreenCover.h"
#include "harness/XSession.h"

namespace {

using Peer = AppTestPeer;
using Clock = std::chrono::steady_clock;

// The frames presented while the loop runs for a while: its events, a frame's worth of animation and a
// frame (which presents nothing while the window cannot be seen).
int presentsWithin(App& app, std::chrono::milliseconds spell) {
    const int before = Faults::presentCalls();
    for (const auto end = Clock::now() + spell; Clock::now() < end;) {
        Peer::handleEvents(app);
        Peer::update(app, 0.016f);
        Peer::render(app);
        SDL_Delay(16);
    }
    return Faults::presentCalls() - before;
}

// Whether spells of the loop reach the wanted state (presenting or not) before the deadline.
bool reaches(App& app, bool presenting) {
    for (const auto deadline = Clock::now() + patient(std::chrono::seconds(10)); Clock::now() < deadline;) {
        if ((presentsWithin(app, std::chrono::milliseconds(300)) > 0) == presenting) {
            return true;
        }
    }
    return false;
}

struct Unseen {
    const char* name;
    XSession::WindowManager windowManager;
    std::function<bool(const XSession&, ScreenCover&)> hide;
    std::function<bool(const XSession&, ScreenCover&)> show;
    // The render driver named in SDL_RENDER_DRIVER, or null for the program's own choice. SDL's GL renderer
    // makes the X window anew, which must ask for visibility events again.
    const char* renderDriver = nullptr;
};

void PrintTo(const Unseen& unseen, std::ostream* out) {
    *out << unseen.name;
}

bool cover(const XSession& x, ScreenCover& cover) {
    return cover.show(x.display());
}
bool uncover(const XSession&, ScreenCover& cover) {
    return cover.hide();
}

const Unseen unseenCases[] = {
    {"I3AnotherWorkspace", XSession::WindowManager::I3,
     [](const XSession& x, ScreenCover&) { return x.i3Command("workspace 2"); },
     [](const XSession& x, ScreenCover&) { return x.i3Command("workspace 1"); }},
    {"OpenboxCoveredWhole", XSession::WindowManager::Openbox, cover, uncover},
    {"X11CoveredWhole", XSession::WindowManager::None, cover, uncover},
// SDL's GL-backed drivers leak on their own under the sanitizer (see the Makefile's test-asan).
#ifndef LUMIVANE_SANITIZED
    {"OpenboxCoveredWholeOnOpenGl", XSession::WindowManager::Openbox, cover, uncover, "opengl"},
#endif
};

class UnseenX11Window : public testing::TestWithParam<Unseen> {};

TEST_P(UnseenX11Window, PresentsNoFrameWhileItCannotBeSeenAndFramesComeAgainOnceItCan) {
    XSession x(GetParam().windowManager);
    ASSERT_TRUE(x.started()) << x.name() << " did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("XAUTHORITY", x.authority().c_str(), 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    const char* previousDriver = getenv("SDL_RENDER_DRIVER");
    const std::string renderDriver = previousDriver != nullptr ? previousDriver : "";
    if (GetParam().renderDriver != nullptr) {
        setenv("SDL_RENDER_DRIVER", GetParam().renderDriver, 1);
    }
    Faults::reset();
    {
        App app("Lumivane", 800, 600);
        ASSERT_TRUE(app.init());
        if (GetParam().renderDriver != nullptr) {
            ASSERT_STREQ(SDL_GetRendererName(Peer::sdlRenderer(app)), GetParam().renderDriver);
        }
        ASSERT_TRUE(reaches(app, true)) << "no frames once shown";
        ScreenCover cover;
        ASSERT_TRUE(GetParam().hide(x, cover));
        ASSERT_TRUE(reaches(app, false)) << "frames go on while the window cannot be seen";
        EXPECT_EQ(presentsWithin(app, std::chrono::seconds(1)), 0) << "frames presented in a second unseen";
        ASSERT_TRUE(GetParam().show(x, cover));
        EXPECT_TRUE(reaches(app, true)) << "no frames once seen again";
    }
    unsetenv("DISPLAY");
    unsetenv("XAUTHORITY");
    unsetenv("SDL_VIDEO_DRIVER");
    if (previousDriver != nullptr) {
        setenv("SDL_RENDER_DRIVER", renderDriver.c_str(), 1);
    } else {
        unsetenv("SDL_RENDER_DRIVER");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnseenX11Window, testing::ValuesIn(unseenCases),
                         [](const testing::TestParamInfo<Unseen>& info) { return info.param.name; });

}  // namespace
