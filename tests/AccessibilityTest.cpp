// The window as a screen reader sees it, end to end: a private session bus, the AT-SPI bus and registry
// that at-spi2-core starts on it, the real program, and a real AT-SPI client (python3-pyatspi, in
// tests/AccessibilityClient.py). The client must find the application and its frame, exactly one push
// button whose extents lie over the drawn button, and a click action that recolours it on screen; after a
// Tab it must hear the button focused while the ring shows, a Space must recolour it, and a resize must
// move its extents with an event. Under X11 (Xvfb) and Wayland (headless sway).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/Drawing.h"
#include "drawing/Scene.h"
#include "harness/ButtonFace.h"
#include "harness/Canvas.h"
#include "harness/Patience.h"
#include "harness/SessionBus.h"
#include "harness/WaylandSession.h"
#include "harness/XSession.h"

namespace {

const Desktop desktops[] = {
    {"X11", [] { return std::make_unique<XSession>(); }},
// The sanitized build's software renderer cannot start under Wayland (tests/EndToEndTest.cpp).
#ifndef LUMIVANE_SANITIZED
    {"Wayland", [] { return std::make_unique<WaylandSession>(); }},
#endif
};

struct Box {
    int x, y, w, h;
};

// "WORDS... X Y W H": the four numbers that end a line.
bool lastFour(const std::string& line, Box& box) {
    std::istringstream words(line);
    std::vector<std::string> all;
    for (std::string word; words >> word;) {
        all.push_back(word);
    }
    if (all.size() < 4) {
        return false;
    }
    const size_t n = all.size();
    box = {std::stoi(all[n - 4]), std::stoi(all[n - 3]), std::stoi(all[n - 2]), std::stoi(all[n - 1])};
    return true;
}

// The box of the button's circle in an 800 x 600 window at one pixel per unit.
Box drawnButton(int width, int height) {
    CircleButton button;
    placeButton(button, width, height);
    return {static_cast<int>(button.x - button.radius), static_cast<int>(button.y - button.radius),
            static_cast<int>(2 * button.radius), static_cast<int>(2 * button.radius)};
}

// Whether the focus ring shows: 4 units out from the button's radius, level with its centre (800 x 600, one
// pixel per unit), is inside the ring's bright band.
bool ringShownIn(const Screenshot& shot) {
    const uint32_t ring = opaque({SceneLayout::focusRingOuterColour.r, SceneLayout::focusRingOuterColour.g,
                                  SceneLayout::focusRingOuterColour.b});
    return isNear(shot.argb(650 + 60 + 4, 300), ring);
}

// The colour of the face at a point inside it, as a screenshot shows it.
uint32_t faceAt(const Screenshot& shot) {
    return shot.argb(650, 330);
}

class AccessibilityTest : public testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        session_ = GetParam().start();
        ASSERT_TRUE(session_->started()) << session_->name() << " did not start";
        bus_ = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(bus_->address().empty()) << "the private session bus did not start";
        window_ = std::make_unique<ProgramWindow>(*session_, bus_->programEnvironment());
        ASSERT_TRUE(window_->found()) << "no window titled Lumivane appeared under " << session_->name();
        // The pointer in the window, away from the button: the keyboard's events go to the window under
        // it, and a pointer image drawn into a screenshot stays off what is compared.
        window_->moveTo(450, 150);
        ASSERT_TRUE(window_->waitUntil([](const Screenshot& shot) {
            return ButtonFace(800, 600, false, false).shownIn(shot);
        })) << "the button at rest";
    }

    void TearDown() override {
        client_.reset();
        if (window_ && window_->found() && window_->process().running()) {
            window_->key("Escape");
            window_->process().wait(patient(10000));
        }
        window_.reset();
        bus_.reset();
        session_.reset();
    }

    // Under X11 the window has a place on the screen, so the client waits for a second bounds event there:
    // the one a move of the window brings.
    XSession* x11() const { return dynamic_cast<XSession*>(session_.get()); }

    // The client in MODE (tests/AccessibilityClient.py): by default it clicks, then hears the focus and the
    // bounds change, twice where a move can be heard too.
    void startClient(std::string mode = "") {
        if (mode.empty()) {
            mode = x11() != nullptr ? "2" : "1";
        }
        const int seconds = patient(30000) / 1000;
        client_ = std::make_unique<ChildProcess>(
            "/usr/bin/python3",
            ChildProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
                                      {"AT_SPI_BUS_ADDRESS", ChildProcess::unset},
                                      {"XDG_RUNTIME_DIR", bus_->folder()},
                                      {"DISPLAY", ChildProcess::unset}},
            std::vector<std::string>{LUMIVANE_ACCESSIBILITY_CLIENT, std::to_string(seconds), mode},
            ChildProcess::Output::OutputOnly);
    }

    // The client's next line, kept for the failure message.
    std::string next() {
        std::string line = client_->readLine(30000);
        seen_ += line + "\n";
        return line;
    }

    // Reads lines until one starts with `prefix`; that line, or "" when the client stopped or timed out.
    std::string lineStarting(const std::string& prefix) {
        for (std::string line = next(); !line.empty(); line = next()) {
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
            if (line.rfind("error", 0) == 0) {
                return "";
            }
        }
        return "";
    }

    // Where the window's top-left corner is on the X screen, as "X Y".
    std::string windowOrigin() const {
        return x11()->capture("xdotool getwindowgeometry " + window_->id() +
                              " | sed -n 's/^ *Position: \\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2/p'");
    }

    std::unique_ptr<WindowSystem> session_;
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<ProgramWindow> window_;
    std::unique_ptr<ChildProcess> client_;
    std::string seen_;  // what the client said
};

TEST_P(AccessibilityTest, AScreenReaderFindsTheButtonClicksItAndHearsItsFocusAndBounds) {
    startClient();
    EXPECT_EQ(lineStarting("tree application"), "tree application application Lumivane 1") << seen_;
    EXPECT_EQ(lineStarting("tree frame"), "tree frame Lumivane 1") << seen_;
    EXPECT_EQ(lineStarting("tree push-buttons"), "tree push-buttons 1") << seen_;
    EXPECT_EQ(lineStarting("button"), "button Change colour | Gives the button a new random colour") << seen_;

    // The extents lie over the drawn button: the circle's box in the window; on the screen the same box
    // moved by the window's place there, which only X11 tells.
    Box inWindow{}, onScreen{};
    ASSERT_TRUE(lastFour(lineStarting("extents window"), inWindow)) << seen_;
    const Box drawn = drawnButton(800, 600);
    EXPECT_EQ(inWindow.x, drawn.x);
    EXPECT_EQ(inWindow.y, drawn.y);
    EXPECT_EQ(inWindow.w, drawn.w);
    EXPECT_EQ(inWindow.h, drawn.h);
    ASSERT_TRUE(lastFour(lineStarting("extents screen"), onScreen)) << seen_;
    EXPECT_EQ(onScreen.w, drawn.w);
    EXPECT_EQ(onScreen.h, drawn.h);
    if (x11() != nullptr) {
        EXPECT_EQ(std::to_string(onScreen.x - inWindow.x) + " " + std::to_string(onScreen.y - inWindow.y),
                  windowOrigin());
    }

    const std::string states = lineStarting("states");
    for (const char* state : {"enabled", "focusable", "showing", "visible"}) {
        EXPECT_NE(states.find(state), std::string::npos) << state << " in " << states;
    }
    EXPECT_EQ(states.find("focused"), std::string::npos) << "no focus before any key: " << states;
    EXPECT_EQ(lineStarting("action"), "action click") << seen_;

    // doAction(0) recolours the button as a click does.
    const ButtonFace restingDefault(800, 600, false, false);
    EXPECT_EQ(lineStarting("clicked"), "clicked True") << seen_;
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return !restingDefault.shownIn(shot); }))
        << "the click the client asked for did not recolour the button";
    ASSERT_EQ(lineStarting("listening"), "listening") << seen_;

    // Tab: the client hears the focus, and the ring shows just outside the rim.
    window_->key("Tab");
    const std::string focused = lineStarting("focus-event");
    EXPECT_NE(focused.find("focused"), std::string::npos) << seen_;
    EXPECT_TRUE(window_->waitUntil(ringShownIn)) << "the focus ring did not show";

    // Space: a new colour again.
    uint32_t before = 0;
    ASSERT_TRUE(window_->waitUntil([&](const Screenshot& shot) {
        before = faceAt(shot);
        return true;
    }));
    window_->key("space");
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) { return !isNear(faceAt(shot), before, 8); }))
        << "Space on the focused button did not recolour it";

    // A resize moves the button with the right edge, and the client is told.
    window_->resize(900, 600);
    Box announced{}, after{};
    ASSERT_TRUE(lastFour(lineStarting("bounds-event"), announced)) << seen_;
    ASSERT_TRUE(lastFour(lineStarting("extents-after window"), after)) << seen_;
    const Box moved = drawnButton(900, 600);
    EXPECT_EQ(after.x, moved.x);
    EXPECT_EQ(after.y, moved.y);
    // A move of the window alone moves the box on the screen, and the client is told that too.
    if (x11() != nullptr) {
        x11()->run("xdotool windowmove " + window_->id() + " 37 41");
        ASSERT_TRUE(lastFour(lineStarting("bounds-event"), announced)) << seen_;
        EXPECT_EQ(std::to_string(announced.x - moved.x) + " " + std::to_string(announced.y - moved.y), windowOrigin());
        EXPECT_EQ(windowOrigin(), "37 41");
    }
    EXPECT_EQ(lineStarting("done"), "done") << seen_;
    const ProcessResult client = client_->wait(patient(10000));
    EXPECT_EQ(client.exitStatus, 0) << seen_;

    // Escape still ends the program, which said nothing on standard error all along.
    window_->key("Escape");
    const ProcessResult program = window_->process().wait(patient(10000));
    EXPECT_EQ(program.exitStatus, 0);
    EXPECT_EQ(program.standardError, "");
}

// A screen reader moves the focus to the button itself (Component.grabFocus): it hears the focus arrive, and
// the ring shows, as after a Tab.
TEST_P(AccessibilityTest, AScreenReaderThatMovesTheFocusToTheButtonHearsItAndTheRingShows) {
    startClient("grab");
    EXPECT_EQ(lineStarting("grabbed"), "grabbed True") << seen_;
    const std::string focused = lineStarting("focus-event");
    EXPECT_NE(focused.find("focused"), std::string::npos) << seen_;
    EXPECT_TRUE(window_->waitUntil(ringShownIn)) << "the focus ring did not show";
    EXPECT_EQ(lineStarting("done"), "done") << seen_;
    EXPECT_EQ(client_->wait(patient(10000)).exitStatus, 0) << seen_;
    window_->key("Escape");
    EXPECT_EQ(window_->process().wait(patient(10000)).exitStatus, 0);
}

// Where no assistive tool can be reached, the program runs as it always did: no word on standard error.
TEST(AccessibilityUnreachable, TheProgramSaysNothingAndEndsAsEver) {
    PrivateSessionBus withoutAtSpi(false);
    ASSERT_FALSE(withoutAtSpi.address().empty()) << "the private session bus did not start";
    const struct {
        const char* name;
        std::string address;
    } cases[] = {
        {"no session bus", ChildProcess::unset},
        {"a session bus that is gone", "unix:path=" + withoutAtSpi.folder() + "/gone"},
        {"a session bus without at-spi2-core", withoutAtSpi.address()},
    };
    XSession session;
    ASSERT_TRUE(session.started());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramWindow window(session,
                             {{"DBUS_SESSION_BUS_ADDRESS", c.address}, {"AT_SPI_BUS_ADDRESS", ChildProcess::unset}});
        ASSERT_TRUE(window.found());
        EXPECT_TRUE(
            window.waitUntil([](const Screenshot& shot) { return ButtonFace(800, 600, false, false).shownIn(shot); }));
        window.moveTo(450, 150);
        window.key("Escape");
        const ProcessResult result = window.process().wait(patient(10000));
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, AccessibilityTest, testing::ValuesIn(desktops),
                         [](const testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

}  // namespace
