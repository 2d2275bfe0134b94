// The real program on scaled desktops, as a user of a high-density display sees it: a Wayland output at
// scale 2 (more pixels per window coordinate) and X11 announcing Xft.dpi 192 and 144 (larger windows). The
// window must have the desktop's size, show the frame drawn at full density (compared with the drawing
// code's own frame at that scale), answer a click where the button is drawn, and end with Escape. Then a
// window moved between outputs of different scales follows each one. Last, a laptop's 1366x768 screen at
// 125 %, where 800x600 at that scale and a title bar do not fit: the window and its frame lie inside the
// screen, drawn at 125 %, and a failed start there still prints its two lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

#include "drawing/Scene.h"
#include "harness/ButtonFace.h"
#include "harness/Canvas.h"
#include "harness/Patience.h"
#include "harness/StandardError.h"
#include "harness/WaylandSession.h"
#include "harness/WholeFrame.h"
#include "harness/XSession.h"

namespace {

// The frame the drawing code draws at a scale, with the button at rest.
class ScaledFrame {
public:
    explicit ScaledFrame(double scale)
        : scale_(scale),
          canvas_(static_cast<int>(std::lround(800 * scale)), static_cast<int>(std::lround(600 * scale))) {
        placeButton(button_, 800, 600);
        drawFrame(canvas_.cr(), {800, 600, scale, 0.0f, button_});
        cairo_surface_flush(canvas_.surface());
    }

    // Pixels of the screenshot that differ from the frame inside a rectangle given in scene units.
    long differingIn(const Screenshot& shot, double x0, double y0, double x1, double y1) const {
        long differing = 0;
        for (int y = static_cast<int>(y0 * scale_); y < static_cast<int>(y1 * scale_); ++y) {
            for (int x = static_cast<int>(x0 * scale_); x < static_cast<int>(x1 * scale_); ++x) {
                differing += !isNear(shot.argb(x, y), canvas_.argb(x, y));
            }
        }
        return differing;
    }

    // The parts of the frame no animation reaches: the heading, the gradient panel, both cards with the
    // button's halo over the lower one, the button, and the footer.
    bool staticPartsShownIn(const Screenshot& shot) const {
        if (shot.width() != canvas_.width() || shot.height() != canvas_.height()) {
            return false;
        }
        return differingIn(shot, 210, 4, 450, 40) == 0 && differingIn(shot, 50, 50, 250, 200) == 0 &&
               differingIn(shot, 550, 50, 750, 270) == 0 && differingIn(shot, 566, 216, 734, 384) == 0 &&
               differingIn(shot, 10, 560, 130, 590) == 0;
    }

private:
    double scale_;
    Canvas canvas_;
    CircleButton button_;
};

struct ScaledDesktop {
    const char* name;
    std::function<std::unique_ptr<WindowSystem>()> start;
    double scale;             // pixels per scene unit
    double windowPerUnit;     // window coordinates per scene unit: the desktop's content scale
    bool fractional = false;  // a fractional Wayland scale, which needs sway 1.8's fractional-scale protocol
};

// sway's version as major * 100 + minor, or 0 when it cannot say.
int swayVersion() {
    const std::string text = captureOutput("sway --version 2>/dev/null");
    int major = 0, minor = 0;
    const size_t at = text.find("version ");
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "version %d.%d", &major, &minor) != 2) {
        return 0;
    }
    return major * 100 + minor;
}

void PrintTo(const ScaledDesktop& desktop, std::ostream* out) {
    *out << desktop.name;
}

// The sanitized build's software renderer cannot start under Wayland (see the end-to-end tests): its
// Wayland rows run in the plain builds.
const ScaledDesktop scaledDesktops[] = {
#ifndef LUMIVANE_SANITIZED
    {"WaylandScale2", [] { return std::make_unique<WaylandSession>(WaylandSession::Options{.outputScale = 2}); }, 2, 1},
    {"WaylandScale1_5", [] { return std::make_unique<WaylandSession>(WaylandSession::Options{.outputScale = 1.5}); },
     1.5, 1, true},
#endif
    {"X11Dpi192", [] { return std::make_unique<XSession>(XSession::Options{.xftDpi = 192}); }, 2, 2},
    {"X11Dpi144", [] { return std::make_unique<XSession>(XSession::Options{.xftDpi = 144}); }, 1.5, 1.5},
};

class ScaledDesktopTest : public testing::TestWithParam<ScaledDesktop> {
protected:
    void SetUp() override {
        if (GetParam().fractional && swayVersion() < 108) {
            GTEST_SKIP() << "this sway has no fractional scaling (1.8 and later have it); it would round 1.5 up";
        }
        session_ = GetParam().start();
        ASSERT_TRUE(session_->started()) << session_->name() << " did not start";
        started_ = std::chrono::steady_clock::now();
        window_ = std::make_unique<ProgramWindow>(*session_);
        ASSERT_TRUE(window_->found()) << "no window titled Lumivane appeared under " << session_->name();
    }

    void TearDown() override {
        if (window_ && window_->found() && window_->process().running()) {
            window_->process().sendSignal(SIGTERM);
            window_->process().wait(10000);
        }
    }

    // A point given in scene units, in the window coordinates pointer input speaks.
    int toWindow(double sceneUnits) const {
        return static_cast<int>(std::lround(sceneUnits * GetParam().windowPerUnit));
    }

    std::unique_ptr<WindowSystem> session_;
    std::unique_ptr<ProgramWindow> window_;
    std::chrono::steady_clock::time_point started_;
};

TEST_P(ScaledDesktopTest, TheWindowHasTheDesktopsSizeAndShowsTheFrameAtFullDensity) {
    int width = 0, height = 0;
    ASSERT_TRUE(window_->size(width, height));
    EXPECT_EQ(width, toWindow(800));
    EXPECT_EQ(height, toWindow(600));
    const ScaledFrame idle(GetParam().scale);
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return idle.staticPartsShownIn(shot); }))
        << "the screenshot's static parts are not the frame drawn at scale " << GetParam().scale;
}

TEST_P(ScaledDesktopTest, AClickWhereTheButtonIsDrawnRecoloursItAndEscapeEndsWithZero) {
    const ButtonFace hovered(800, 600, true, false, GetParam().scale);
    // Inside the rim but off the face, so that a pointer image drawn into a screenshot covers nothing compared.
    window_->moveTo(toWindow(708), toWindow(300));
    ASSERT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return hovered.shownIn(shot); }))
        << "the pointer over the drawn button does not light it";
    window_->buttonDown(1);
    window_->buttonUp(1);
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return !hovered.shownIn(shot); }))
        << "the click did not recolour the button";

    window_->moveTo(toWindow(400), toWindow(150));
    window_->key("Escape");
    const ProcessResult result = window_->process().wait(10000);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(noProgramFailureLines(result.standardError));
}

TEST_P(ScaledDesktopTest, AfterTheSceneHasMovedTheWindowShowsOneWholeFrame) {
    // As at scale 1 (tests/EndToEndTest.cpp): the glow goes and no moving part leaves a trail, here where the
    // damage is rounded outwards on a finer, and maybe fractional, pixel grid.
    const double scale = GetParam().scale;
    window_->moveTo(toWindow(708), toWindow(300));
    const ButtonFace lit(800, 600, true, false, scale), atRest(800, 600, false, false, scale);
    ASSERT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return lit.shownIn(shot); }));
    window_->moveTo(toWindow(450), toWindow(150));
    // The face at rest first: that check is cheap, and a slow machine (an emulated one) takes longer to
    // draw the frame without the glow than one whole-frame search of a screenshot taken too early.
    ASSERT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return atRest.shownIn(shot); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CircleButton resting;
    placeButton(resting, 800, 600);
    const WholeFrame idle(800, 600, scale, resting);
    const Box pointer = WholeFrame::aroundPointer(450, 150, scale);
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return idle.shownIn(shot, started_, pointer); }))
        << "no screenshot was one whole frame; the last: " << window_->keepScreenshot("scaled-whole-frame");
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScaledDesktopTest, testing::ValuesIn(scaledDesktops),
                         [](const testing::TestParamInfo<ScaledDesktop>& info) { return info.param.name; });

#ifndef LUMIVANE_SANITIZED
// A Wayland window moved from a scale-2 output to a second one at scale 1 and back: SDL sees the density
// change as the window enters each output, and the frame follows, 1x there and 2x again back home.
TEST(ScaledDesktopMove, AWindowMovedBetweenOutputsOfDifferentScalesIsDrawnAtEachOnesDensity) {
    WaylandSession wayland(WaylandSession::Options{.outputScale = 2});
    ASSERT_TRUE(wayland.started()) << "sway did not start";
    ProgramWindow window(wayland);
    ASSERT_TRUE(window.found());
    const ScaledFrame twice(2);
    const ScaledFrame once(1);
    ASSERT_TRUE(window.waitUntil([&](const Screenshot& shot) { return twice.staticPartsShownIn(shot); }));

    // A second headless output, right of the first; it exists once sway lists it.
    wayland.run("swaymsg create_output");
    bool listed = false;
    for (int i = 0; i < 200 && !listed; ++i) {
        listed = wayland.capture("swaymsg -t get_outputs").find("HEADLESS-2") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(listed) << "sway made no second output";
    ASSERT_TRUE(wayland.run("swaymsg 'output HEADLESS-2 resolution 1280x1024 position 1280 0 scale 1'"));
    const std::string moveTo = "swaymsg '[con_id=" + window.id() + "] move container to output ";
    ASSERT_TRUE(wayland.run(moveTo + "HEADLESS-2'"));
    EXPECT_TRUE(window.waitUntil([&](const Screenshot& shot) { return once.staticPartsShownIn(shot); }))
        << "on the scale-1 output the frame is not drawn at 1x";
    ASSERT_TRUE(wayland.run(moveTo + "HEADLESS-1'"));
    EXPECT_TRUE(window.waitUntil([&](const Screenshot& shot) { return twice.staticPartsShownIn(shot); }))
        << "back on the scale-2 output the frame is not drawn at 2x";
    window.moveTo(400, 150);
    window.key("Escape");
    EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
}
#endif

#ifndef LUMIVANE_SANITIZED
// The presenter example under sway, its every frame checked as it is presented (tests/ExampleFrameCheck.cpp):
// its output's scale goes from 1 to 2 while it runs, and the example rebuilds at twice the pixels. It
// floats at its own 640x480 under the application id the session's sway floats.
TEST(WaylandExample, RebuildsAtANewPixelDensity) {
    WaylandSession wayland;
    ASSERT_TRUE(wayland.started()) << "sway did not start";
    ChildProcess::Environment environment = wayland.programEnvironment();
    environment.push_back({"SDL_APP_ID", "lumivane"});
    environment.push_back(
        {"LUMIVANE_EXAMPLE_RESCALE", "SWAYSOCK=" + wayland.ipcSocket() + " swaymsg 'output * scale 2' >/dev/null"});
    ChildProcess example(LUMIVANE_EXAMPLE_FRAME_CHECK, environment);
    const ProcessResult result = example.wait(patient(30000));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
}
#endif

// 1366x768 at 125 % (Xft.dpi 120): the scene's 800x600 units are 1000x750 pixels. Alone on the X server the
// window fits; under openbox its title bar and border would push it past the bottom, so it is shrunk.
class LaptopScreen : public testing::TestWithParam<XSession::WindowManager> {
protected:
    static XSession::Options laptop(XSession::WindowManager windowManager) {
        return {.windowManager = windowManager, .xftDpi = 120, .screenWidth = 1366, .screenHeight = 768};
    }
};

// The window's content rectangle on the screen and the frame's thickness around it (0 without a manager).
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
};

Placement placementOf(const XSession& x, const std::string& window) {
    Placement p;
    // xwininfo's absolute corner (xdotool's counts a reparenting window manager's frame twice).
    const std::string info = x.capture("xwininfo -id " + window);
    const auto field = [&](const char* name, int& value) {
        const size_t at = info.find(name);
        if (at != std::string::npos) {
            std::sscanf(info.c_str() + at + std::strlen(name), " %d", &value);
        }
    };
    field("Absolute upper-left X:", p.x);
    field("Absolute upper-left Y:", p.y);
    field("Width:", p.width);
    field("Height:", p.height);
    const std::string extents = x.capture("xprop -id " + window + " _NET_FRAME_EXTENTS");
    const size_t at = extents.find('=');
    if (at != std::string::npos) {
        std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &p.left, &p.right, &p.top, &p.bottom);
    }
    return p;
}

bool insideTheScreen(const Placement& p) {
    return p.x - p.left >= 0 && p.y - p.top >= 0 && p.x + p.width + p.right <= 1366 && p.y + p.height + p.bottom <= 768;
}

TEST_P(LaptopScreen, TheWindowAndItsFrameLieInsideTheScreenWithTheSceneAt125Percent) {
    XSession x(laptop(GetParam()));
    ASSERT_TRUE(x.started()) << x.name() << " did not start";
    ProgramWindow window(x);
    ASSERT_TRUE(window.found());
    Placement p;
    // A window manager frames the window once it is mapped; the program fits it to the frame then.
    ASSERT_TRUE(window.waitUntil([&](const Screenshot& shot) {
        p = placementOf(x, window.id());
        return insideTheScreen(p) && shot.width() == p.width && shot.height() == p.height;
    })) << "content "
        << p.width << "x" << p.height << " at " << p.x << "," << p.y << ", frame " << p.left << " " << p.right << " "
        << p.top << " " << p.bottom;
    EXPECT_EQ(p.width, 1000) << "the width fits: it stays 800 units at 125 %";
    EXPECT_LE(p.height, 750);
    // The heading, the gradient panel and the cards above the button's halo stay where they are when only
    // the height changes.
    const ScaledFrame frame(1.25);
    EXPECT_TRUE(window.waitUntil([&](const Screenshot& shot) {
        return frame.differingIn(shot, 210, 4, 450, 40) == 0 && frame.differingIn(shot, 50, 50, 250, 200) == 0 &&
               frame.differingIn(shot, 550, 50, 750, 200) == 0;
    })) << "the scene is not drawn at 125 %";
    window.moveTo(300, 150);
    window.key("Escape");
    EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
}

TEST_P(LaptopScreen, AFailedStartPrintsItsTwoLinesAndExitsOne) {
    XSession x(laptop(GetParam()));
    ASSERT_TRUE(x.started()) << x.name() << " did not start";
    ChildProcess::Environment env = x.programEnvironment();
    env.push_back({"SDL_RENDER_DRIVER", "no-such-driver"});
    ChildProcess program(LUMIVANE_EXECUTABLE, env);
    const ProcessResult result = program.wait(20000);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(
        linesStartWith(result.standardError, {"Failed to create SDL renderer: ", "Failed to initialize application"}))
        << result.standardError;
}

// The window cannot be made smaller than the layout needs (500 x 495 scene units, in window coordinates at
// the desktop's scale): asked for 200 x 150, openbox gives it the minimum. A screen smaller than that still
// gets a window that fits it: the minimum gives way.
TEST(MinimumSize, AskingForASmallerWindowGivesTheMinimumAtTheDesktopsScale) {
    const struct {
        int xftDpi;
        int width, height;
    } cases[] = {{0, 500, 495}, {144, 750, 743}};
    for (const auto& c : cases) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(c.xftDpi));
        XSession x({.windowManager = XSession::WindowManager::Openbox, .xftDpi = c.xftDpi});
        ASSERT_TRUE(x.started()) << x.name() << " did not start";
        ProgramWindow window(x);
        ASSERT_TRUE(window.found());
        window.resize(200, 150);
        int width = 0, height = 0;
        EXPECT_TRUE(window.waitUntil([&](const Screenshot& shot) {
            return window.size(width, height) && width == c.width && height == c.height && shot.width() == c.width;
        })) << "the window is "
            << width << "x" << height;
        if (c.xftDpi == 0) {
            std::cout << "the window at its minimum: " << window.keepScreenshot("minimum-size") << std::endl;
        }
        window.moveTo(20, 20);
        window.key("Escape");
        EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
    }
}

#ifndef LUMIVANE_SANITIZED
// Under Wayland, window coordinates are the output's logical pixels: the minimum is the layout's 500x495 at
// every output scale, and a scale-2 output draws it at twice the pixels.
TEST(WaylandMinimumSize, AskingForASmallerWindowGivesTheMinimumInLogicalPixelsAtEveryScale) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE("output scale " + std::to_string(scale));
        WaylandSession wayland(WaylandSession::Options{.outputScale = scale});
        ASSERT_TRUE(wayland.started()) << "sway did not start";
        ProgramWindow window(wayland);
        ASSERT_TRUE(window.found());
        window.resize(200, 150);
        int width = 0, height = 0;
        EXPECT_TRUE(window.waitUntil([&](const Screenshot& shot) {
            return window.size(width, height) && width == 500 && height == 495 &&
                   shot.width() == static_cast<int>(500 * scale);
        })) << "the window is "
            << width << "x" << height;
        window.moveTo(20, 20);
        window.key("Escape");
        EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
    }
}
#endif

TEST(MinimumSize, OnAScreenSmallerThanTheMinimumTheWindowFitsTheScreenAndTheMinimumGivesWay) {
    XSession x({.windowManager = XSession::WindowManager::Openbox, .screenWidth = 480, .screenHeight = 400});
    ASSERT_TRUE(x.started()) << x.name() << " did not start";
    ProgramWindow window(x);
    ASSERT_TRUE(window.found());
    Placement p;
    ASSERT_TRUE(window.waitUntil([&](const Screenshot& shot) {
        p = placementOf(x, window.id());
        // A window manager frames the window once it is mapped, and the program fits it to the frame then. (A
        // screenshot is clipped to the screen, and where the window lies on it is the window manager's choice.)
        return shot.valid() && p.width > 0 && p.width + p.left + p.right <= 480 && p.height + p.top + p.bottom <= 400 &&
               p.left > 0;
    })) << "content "
        << p.width << "x" << p.height << ", frame " << p.left << " " << p.right << " " << p.top << " " << p.bottom;
    // The minimum the window manager was given is no larger than the window.
    int minimumWidth = 0, minimumHeight = 0;
    const std::string hints = x.capture("xprop -id " + window.id() + " WM_NORMAL_HINTS");
    const size_t at = hints.find("minimum size:");
    ASSERT_NE(at, std::string::npos) << hints;
    std::sscanf(hints.c_str() + at, "minimum size: %d by %d", &minimumWidth, &minimumHeight);
    EXPECT_GT(minimumWidth, 0) << hints;
    EXPECT_LE(minimumWidth, p.width) << hints;
    EXPECT_LE(minimumHeight, p.height) << hints;
    window.moveTo(20, 20);
    window.key("Escape");
    EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LaptopScreen,
                         testing::Values(XSession::WindowManager::None, XSession::WindowManager::Openbox),
                         [](const testing::TestParamInfo<XSession::WindowManager>& info) {
                             return info.param == XSession::WindowManager::None ? std::string("X11")
                                                                                : std::string("X11WithOpenbox");
                         });

}  // namespace
