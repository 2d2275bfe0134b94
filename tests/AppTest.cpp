// The application driven through its real event path: SDL events pushed into SDL's queue and handled by
// App's own event handling, under SDL's offscreen video driver. Start-up failures, the loop's end, resizes,
// the animation clock, and the button's hover, press and click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/App.h"
#include "harness/Events.h"
#include "harness/Faults.h"
#include "harness/Peers.h"
#include "harness/Process.h"

namespace {

using Peer = AppTestPeer;

bool sameColour(const CircleButton& a, const CircleButton& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
        // The render driver is SDL's choice unless the environment running the tests names one.
        const char* driver = getenv("SDL_RENDER_DRIVER");
        renderDriver_ = driver ? driver : "";
        Faults::reset();
    }
    void TearDown() override {
        restoreRenderDriver();
        unsetenv("SDL_DISPLAY_USABLE_BOUNDS");
        Faults::reset();
    }

    // The usable area SDL reports for the offscreen display (1024x768 of its own), as "x,y,w,h".
    static void useDisplayArea(const char* bounds) { setenv("SDL_DISPLAY_USABLE_BOUNDS", bounds, 1); }

    void restoreRenderDriver() const {
        if (renderDriver_.empty()) {
            unsetenv("SDL_RENDER_DRIVER");
        } else {
            setenv("SDL_RENDER_DRIVER", renderDriver_.c_str(), 1);
        }
    }

    std::string renderDriver_;

    // A started App, 800 by 600 as the program opens it; the button then sits at (650, 300), radius 60.
    std::unique_ptr<App> startedApp() {
        auto app = std::make_unique<App>("Lumivane", 800, 600);
        EXPECT_TRUE(app->init());
        // Whatever SDL queued while opening the window is not part of the test.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        return app;
    }
};

// --- Start-up and shut-down -----------------------------------------------------------------------------

struct StartFailure {
    const char* name;
    Faults::Call call;
    const char* lines;
};

TEST_F(AppTest, EachFailedStartUpStepPrintsItsLinesAndShutsSdlDownOnce) {
    const StartFailure cases[] = {
        {"SDL", Faults::Call::SdlInit, "Failed to initialize SDL: injected SDL_Init failure\n"},
        {"window", Faults::Call::CreateWindow, "Failed to create window: injected window failure\n"},
        {"renderer", Faults::Call::CreateRenderer, "Failed to create SDL renderer: injected renderer failure\n"},
        {"show window", Faults::Call::ShowWindow, "Failed to show window: injected show failure\n"},
        {"surface", Faults::Call::CreateSurface,
         "Failed to create SDL surface: injected surface failure\nFailed to initialize Cairo renderer\n"},
        {"Cairo surface", Faults::Call::CreateCairoSurface,
         "Failed to create Cairo surface\nFailed to initialize Cairo renderer\n"},
        {"Cairo context", Faults::Call::CreateCairoContext,
         "Failed to create Cairo context\nFailed to initialize Cairo renderer\n"},
        {"texture", Faults::Call::CreateTexture,
         "Failed to create SDL texture: injected texture failure\nFailed to initialize Cairo renderer\n"},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        Faults::failNext(c.call);
        {
            CerrCapture errors;
            App app("Lumivane", 800, 600);
            EXPECT_FALSE(app.init());
            EXPECT_EQ(errors.text(), c.lines);
            EXPECT_FALSE(Peer::running(app));
            // The window is shown last, once it can be drawn, so a failed start never shows one.
            if (SDL_Window* window = Peer::window(app)) {
                EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
            }
        }
        EXPECT_EQ(Faults::sdlQuitCalls(), 1);
    }
}

TEST_F(AppTest, UnknownDriverNamesFailTheirStepWithSdlsOwnText) {
    const struct {
        const char* variable;
        const char* line;
    } cases[] = {
        {"SDL_VIDEO_DRIVER", "Failed to initialize SDL: "},
        {"SDL_RENDER_DRIVER", "Failed to create SDL renderer: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        Faults::reset();
        setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
        restoreRenderDriver();
        setenv(c.variable, "no-such-driver", 1);
        {
            CerrCapture errors;
            App app("Lumivane", 800, 600);
            EXPECT_FALSE(app.init());
            EXPECT_TRUE(linesStartWith(errors.text(), {c.line})) << errors.text();
        }
        EXPECT_EQ(Faults::sdlQuitCalls(), 1);
    }
}

TEST_F(AppTest, QuitOrEscapeEndsTheLoopAfterOneLastFrame) {
    const struct {
        const char* name;
        void (*pushStop)();
    } cases[] = {
        {"quit event", [] { pushQuit(); }},
        {"Escape", [] { pushKey(SDLK_ESCAPE, true); }},
        {"Escape auto-repeat", [] { pushKey(SDLK_ESCAPE, true, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        {
            auto app = startedApp();
            c.pushStop();
            EXPECT_EQ(app->run(), RunResult::Quit);
            EXPECT_FALSE(Peer::running(*app));
            EXPECT_EQ(Faults::presentCalls(), 1) << "the iteration that saw the quit still renders";
        }
        EXPECT_EQ(Faults::sdlQuitCalls(), 1);
    }
}

TEST_F(AppTest, AStepIsOneFrameAndSaysHowTheLoopEndedOnceItHas) {
    auto app = startedApp();
    const float before = Peer::animationTime(*app);
    SDL_Delay(20);
    EXPECT_EQ(app->step(), std::nullopt);
    EXPECT_EQ(Faults::presentCalls(), 1);
    EXPECT_GT(Peer::animationTime(*app), before) << "the clock advances in a step as in a loop iteration";
    pushKey(SDLK_ESCAPE, true);
    EXPECT_EQ(app->step(), RunResult::Quit);
    EXPECT_EQ(Faults::presentCalls(), 2) << "the step that saw the quit still renders";
}

TEST_F(AppTest, OtherKeysAndKeyUpsChangeNothing) {
    auto app = startedApp();
    pushKey(SDLK_A, true);
    pushKey(SDLK_SPACE, true, true);
    pushKey(SDLK_ESCAPE, false);
    Peer::handleEvents(*app);
    EXPECT_TRUE(Peer::running(*app));
}

TEST_F(AppTest, ResizeRebuildsTheBuffersAndMovesTheButton) {
    auto app = startedApp();
    const CircleButton before = Peer::button(*app);
    EXPECT_EQ(before.x, 650);
    EXPECT_EQ(before.y, 300);

    for (const auto& [w, h] : {std::pair{1000, 701}, {400, 300}, {800, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        pushResize(w, h);
        Peer::handleEvents(*app);
        EXPECT_EQ(app->getWidth(), w);
        EXPECT_EQ(app->getHeight(), h);
        EXPECT_EQ(Peer::presenter(*app)->getWidth(), w);
        EXPECT_EQ(Peer::presenter(*app)->getHeight(), h);
        cairo_t* cr = Peer::presenter(*app)->beginFrame();
        ASSERT_NE(cr, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(cairo_get_target(cr)), w);
        const CircleButton& b = Peer::button(*app);
        EXPECT_EQ(b.x, w - 150);
        EXPECT_EQ(b.y, h / 2.0);
        EXPECT_EQ(b.radius, before.radius);
        EXPECT_EQ(b.r, before.r);
        Peer::render(*app);
    }
}

// --- High-density and scaled displays -------------------------------------------------------------------

struct Display {
    const char* name;
    float pixelDensity;
    float contentScale;
};

// Wayland or macOS at 200 % and 150 % (more pixels per window coordinate); X11 at Xft.dpi 192 and 144, or
// Windows at 200 % and 150 % (larger windows, as many pixels as window coordinates).
const Display scaledDisplays[] = {
    {"density 2", 2.0f, 1.0f},
    {"density 1.5", 1.5f, 1.0f},
    {"content scale 2", 1.0f, 2.0f},
    {"content scale 1.5", 1.0f, 1.5f},
};

int rounded(double value) {
    return static_cast<int>(std::lround(value));
}

TEST_F(AppTest, OnAScaledDisplayBuffersHaveEveryPixelAndThePointerHitsTheButtonWhereItIsDrawn) {
    // A display with room for 800x600 units at every scale.
    useDisplayArea("0,0,4096,4096");
    for (const Display& d : scaledDisplays) {
        SCOPED_TRACE(d.name);
        Faults::reset();
        Faults::simulateDisplay(d.pixelDensity, d.contentScale);
        auto app = startedApp();
        const double scale = d.pixelDensity * d.contentScale;

        // 800x600 scene units: larger in window coordinates by the content scale, in pixels by both.
        int windowW = 0;
        int windowH = 0;
        SDL_GetWindowSize(Peer::window(*app), &windowW, &windowH);
        EXPECT_EQ(windowW, rounded(800 * d.contentScale));
        EXPECT_EQ(windowH, rounded(600 * d.contentScale));
        EXPECT_EQ(Peer::presenter(*app)->getWidth(), rounded(800 * scale));
        EXPECT_EQ(Peer::presenter(*app)->getHeight(), rounded(600 * scale));
        EXPECT_EQ(app->getWidth(), 800);
        EXPECT_EQ(Peer::button(*app).x, 650);

        // The window system resizes the window to 1000x700 scene units.
        pushResize(rounded(1000 * d.contentScale), rounded(700 * d.contentScale), d.pixelDensity);
        Peer::handleEvents(*app);
        EXPECT_EQ(Peer::presenter(*app)->getWidth(), rounded(1000 * scale));
        EXPECT_EQ(Peer::presenter(*app)->getHeight(), rounded(700 * scale));
        EXPECT_EQ(app->getWidth(), 1000);
        EXPECT_EQ(app->getHeight(), 700);
        const CircleButton& button = Peer::button(*app);
        EXPECT_EQ(button.x, 850);
        EXPECT_EQ(button.y, 350);

        // Pointer positions in window coordinates: the drawn centre (850, 350) and a point just outside the
        // drawn rim, 61 units to its right.
        const auto window = [&](double sceneUnits) { return static_cast<float>(sceneUnits * d.contentScale); };
        pushMotion(window(911), window(350));
        Peer::handleEvents(*app);
        EXPECT_FALSE(button.hovered);
        pushMotion(window(850), window(350));
        Peer::handleEvents(*app);
        EXPECT_TRUE(button.hovered);
        const CircleButton before = button;
        pushButton(true, SDL_BUTTON_LEFT, window(850), window(350));
        pushButton(false, SDL_BUTTON_LEFT, window(850), window(350));
        Peer::handleEvents(*app);
        EXPECT_FALSE(sameColour(button, before)) << "a click at the drawn centre recolours the button";
        Peer::render(*app);
        EXPECT_EQ(Faults::presentCalls(), 1);
    }
}

TEST_F(AppTest, AScaleChangeAloneRebuildsTheBuffersAtTheWindowsNewPixelSize) {
    const struct {
        const char* name;
        Display from;
        Display to;
        int pixelWidth;  // after the change, of a window that stays the same in window coordinates
        int sceneWidth;
    } cases[] = {
        {"to an output at scale 1", {"", 2.0f, 1.0f}, {"", 1.0f, 1.0f}, 800, 800},
        {"back to scale 2", {"", 1.0f, 1.0f}, {"", 2.0f, 1.0f}, 1600, 800},
        {"content scale 2 to 1", {"", 1.0f, 2.0f}, {"", 1.0f, 1.0f}, 1600, 1600},
    };
    useDisplayArea("0,0,4096,4096");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        Faults::simulateDisplay(c.from.pixelDensity, c.from.contentScale);
        auto app = startedApp();
        Faults::simulateDisplay(c.to.pixelDensity, c.to.contentScale);
        push(windowEvent(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED));
        Peer::handleEvents(*app);
        EXPECT_EQ(Peer::presenter(*app)->getWidth(), c.pixelWidth);
        EXPECT_EQ(app->getWidth(), c.sceneWidth);
        EXPECT_EQ(Peer::button(*app).x, c.sceneWidth - 150);
        cairo_t* cr = Peer::presenter(*app)->beginFrame();
        ASSERT_NE(cr, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(cairo_get_target(cr)), c.pixelWidth);
    }
}

TEST_F(AppTest, AWindowTooLargeForTheDisplaysUsableAreaIsShrunkToItAndKeepsTheScale) {
    const struct {
        const char* name;
        const char* usable;
        Display display;
        int width, height;  // the window, pixels as window coordinates here
    } cases[] = {
        {"content scale 2 on 1024x700", "0,0,1024,700", {"", 1.0f, 2.0f}, 1024, 700},
        {"content scale 1.25 on a laptop's 1366x728", "0,40,1366,728", {"", 1.0f, 1.25f}, 1000, 728},
        {"scale 1 with room to spare", "0,0,1024,768", {"", 1.0f, 1.0f}, 800, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        Faults::simulateDisplay(c.display.pixelDensity, c.display.contentScale);
        useDisplayArea(c.usable);
        auto app = startedApp();
        int w = 0, h = 0;
        SDL_GetWindowSize(Peer::window(*app), &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(Peer::presenter(*app)->getWidth(), c.width);
        EXPECT_EQ(Peer::presenter(*app)->getHeight(), c.height);
        // The scene keeps the display's scale and shows fewer units; the button follows the right edge.
        EXPECT_EQ(app->getWidth(), rounded(c.width / c.display.contentScale));
        EXPECT_EQ(app->getHeight(), rounded(c.height / c.display.contentScale));
        EXPECT_EQ(Peer::button(*app).x, app->getWidth() - 150);
    }
}

TEST_F(AppTest, AStartedWindowIsShown) {
    auto app = startedApp();
    EXPECT_FALSE(SDL_GetWindowFlags(Peer::window(*app)) & SDL_WINDOW_HIDDEN);
}

// What SDL queues when the render device is reset (textures lost, device kept) or lost for good.
void pushRenderDeviceEvent(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    push(e);
}

TEST_F(AppTest, RenderDeviceResetOrLossRebuildsWhatItFreedAndFramesGoOn) {
    const struct {
        const char* name;
        SDL_EventType type;
        int renderersCreated;
    } cases[] = {
        {"device reset: the presenter's buffers again", SDL_EVENT_RENDER_DEVICE_RESET, 0},
        {"device lost: a new SDL renderer and presenter", SDL_EVENT_RENDER_DEVICE_LOST, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        auto app = startedApp();
        pushResize(900, 500);
        Peer::handleEvents(*app);
        Faults::reset();

        pushRenderDeviceEvent(c.type);
        Peer::handleEvents(*app);
        EXPECT_TRUE(Peer::running(*app));
        EXPECT_EQ(Faults::renderersCreated(), c.renderersCreated);
        EXPECT_EQ(Faults::buffersCreated(), 4) << "surface, Cairo surface, context and texture, once each";
        const Renderer* presenter = Peer::presenter(*app);
        ASSERT_NE(presenter, nullptr);
        SDL_Texture* texture = RendererTestPeer::texture(*presenter);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->w, 900);
        EXPECT_EQ(texture->h, 500);
        EXPECT_EQ(SDL_GetRendererFromTexture(texture), Peer::sdlRenderer(*app));
        Peer::render(*app);
        EXPECT_EQ(Faults::presentCalls(), 1);
    }
}

TEST_F(AppTest, ALostDeviceThatCannotBeReplacedEndsTheRunAsAFailedStartWould) {
    const StartFailure cases[] = {
        {"renderer", Faults::Call::CreateRenderer, "Failed to create SDL renderer: injected renderer failure\n"},
        {"texture", Faults::Call::CreateTexture,
         "Failed to create SDL texture: injected texture failure\nFailed to initialize Cairo renderer\n"},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        {
            auto app = startedApp();
            CerrCapture errors;
            Faults::failNext(c.call);
            pushRenderDeviceEvent(SDL_EVENT_RENDER_DEVICE_LOST);
            // Events queued behind the loss still arrive while the loop ends, with no presenter left.
            pushResize(900, 500);
            pushRenderDeviceEvent(SDL_EVENT_RENDER_DEVICE_RESET);
            EXPECT_EQ(app->run(), RunResult::RendererLost);
            EXPECT_EQ(errors.text(), c.lines);
            EXPECT_EQ(Faults::presentCalls(), 0) << "nothing is drawn blind";
        }
        EXPECT_EQ(Faults::sdlQuitCalls(), 1);
    }
}

// --- A window nobody can see ---------------------------------------------------------------------------

// Ends a loop that would otherwise wait for ever, so that a fault fails the test rather than hangs it.
class Watchdog {
public:
    Watchdog() : timer_(SDL_AddTimer(5000, &Watchdog::quit, nullptr)) {}
    ~Watchdog() { SDL_RemoveTimer(timer_); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static Uint32 quit(void*, SDL_TimerID, Uint32) {
        SDL_Event e{};
        e.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&e);
        return 0;
    }
    SDL_TimerID timer_;
};

TEST_F(AppTest, AWindowNobodyCanSeeIsNotDrawnAndTheLoopWaitsForTheWindowSystemInstead) {
    using Batch = std::vector<SDL_EventType>;
    const struct {
        const char* name;
        Batch hide;
        std::vector<Batch> duringWaits;  // what the window system sends while the loop waits, one batch a wait
    } cases[] = {
        {"minimised, then restored", {SDL_EVENT_WINDOW_MINIMIZED}, {{SDL_EVENT_WINDOW_RESTORED}}},
        {"minimised, then maximised", {SDL_EVENT_WINDOW_MINIMIZED}, {{SDL_EVENT_WINDOW_MAXIMIZED}}},
        {"hidden, then shown", {SDL_EVENT_WINDOW_HIDDEN}, {{SDL_EVENT_WINDOW_SHOWN}}},
        {"covered, then exposed", {SDL_EVENT_WINDOW_OCCLUDED}, {{SDL_EVENT_WINDOW_EXPOSED}}},
        // What SDL's X11 driver sends when openbox minimises the window and restores it (docs/how-it-works.md).
        {"minimised under an X11 window manager, then restored",
         {SDL_EVENT_WINDOW_HIDDEN, SDL_EVENT_WINDOW_MINIMIZED, SDL_EVENT_WINDOW_OCCLUDED},
         {{SDL_EVENT_WINDOW_RESTORED, SDL_EVENT_WINDOW_SHOWN, SDL_EVENT_WINDOW_EXPOSED}}},
        {"minimised and covered, restored but still covered, then exposed",
         {SDL_EVENT_WINDOW_MINIMIZED, SDL_EVENT_WINDOW_OCCLUDED},
         {{SDL_EVENT_WINDOW_RESTORED}, {SDL_EVENT_WINDOW_EXPOSED}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults::reset();
        auto app = startedApp();
        const Watchdog watchdog;
        for (const SDL_EventType type : c.hide) {
            push(windowEvent(type));
        }
        size_t batch = 0;
        int presentsWhileUnseen = 0;
        Faults::whenWaiting([&] {
            presentsWhileUnseen = std::max(presentsWhileUnseen, Faults::presentCalls());
            if (batch < c.duringWaits.size()) {
                for (const SDL_EventType type : c.duringWaits[batch++]) {
                    push(windowEvent(type));
                }
            } else {
                pushQuit();
            }
        });
        // Seen again, it animates: three frames, then the user quits, and the frame that sees the quit is drawn.
        Faults::afterPresenting([] {
            if (Faults::presentCalls() == 3) {
                pushQuit();
            }
        });
        const float clockBefore = Peer::animationTime(*app);
        EXPECT_EQ(app->run(), RunResult::Quit);
        EXPECT_EQ(presentsWhileUnseen, 0) << "a frame was drawn while nobody could see the window";
        // Each pass through the loop while the window could not be seen waited for the window system.
        EXPECT_EQ(Faults::waits(), static_cast<int>(c.duringWaits.size()));
        EXPECT_EQ(Faults::presentCalls(), 4);
        EXPECT_NE(Peer::animationTime(*app), clockBefore);
    }
}

TEST_F(AppTest, AQuitWhileNobodyCanSeeTheWindowEndsTheLoopAtOnce) {
    auto app = startedApp();
    const Watchdog watchdog;
    push(windowEvent(SDL_EVENT_WINDOW_MINIMIZED));
    Faults::whenWaiting([] { pushQuit(); });
    EXPECT_EQ(app->run(), RunResult::Quit);
    EXPECT_EQ(Faults::waits(), 1) << "no second wait after the quit";
    EXPECT_EQ(Faults::presentCalls(), 0);
}

// --- The button ----------------------------------------------------------------------------------------

TEST_F(AppTest, AFingerLitTheButtonOnlyWhileItWasThereAMouseKeepsItLit) {
    const struct {
        const char* name;
        SDL_MouseID which;
        bool hoveredAfterRelease;
    } cases[] = {
        {"mouse", 1, true},
        {"touch", SDL_TOUCH_MOUSEID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = startedApp();
        CircleButton& button = Peer::button(*app);
        const CircleButton before = button;
        // A tap as SDL reports it: the pointer moves to the finger, the button goes down and comes up there.
        pushMotion(650, 300, c.which);
        pushButton(true, SDL_BUTTON_LEFT, 650, 300, c.which);
        Peer::handleEvents(*app);
        EXPECT_TRUE(button.hovered);
        EXPECT_TRUE(button.pressed);
        pushButton(false, SDL_BUTTON_LEFT, 650, 300, c.which);
        Peer::handleEvents(*app);
        EXPECT_FALSE(sameColour(before, button)) << "a tap is a click";
        EXPECT_EQ(button.hovered, c.hoveredAfterRelease);
        // Nor does a resize that keeps the button under the last touch light it again.
        pushResize(800, 600);
        Peer::handleEvents(*app);
        EXPECT_EQ(button.hovered, c.hoveredAfterRelease);
        // The next pointer over it lights it whatever the last one was.
        pushMotion(650, 300);
        Peer::handleEvents(*app);
        EXPECT_TRUE(button.hovered);
    }
}

TEST_F(AppTest, HoverIsTestedAgainstTheButtonWhereItIsAtEachMotion) {
    auto app = startedApp();
    CircleButton& button = Peer::button(*app);
    pushMotion(650, 300);
    Peer::handleEvents(*app);
    ASSERT_TRUE(button.hovered);

    // The button moves away from the still pointer and stops glowing, and back under it and glows again.
    pushResize(1000, 600);
    Peer::handleEvents(*app);
    EXPECT_EQ(button.x, 850);
    EXPECT_FALSE(button.hovered);
    pushResize(800, 600);
    Peer::handleEvents(*app);
    EXPECT_TRUE(button.hovered);

    // The pointer leaves the window straight from the button: no motion follows, the glow goes all the same,
    // and a resize that brings the button back under where the pointer last was does not light it.
    push(windowEvent(SDL_EVENT_WINDOW_MOUSE_LEAVE));
    Peer::handleEvents(*app);
    EXPECT_FALSE(button.hovered);
    pushResize(800, 600);
    Peer::handleEvents(*app);
    EXPECT_FALSE(button.hovered);

    // A resize and a motion in one batch: the motion is tested against the new position.
    pushResize(700, 400);
    pushMotion(550, 200);
    Peer::handleEvents(*app);
    EXPECT_EQ(button.x, 550);
    EXPECT_EQ(button.y, 200);
    EXPECT_TRUE(button.hovered);
}

// The keyboard, as a sequence of events from a fresh App, and the state each sequence leaves.
enum class Input {
    Tab,
    ShiftTab,
    SpaceDown,
    SpaceUp,
    SpaceRepeat,
    ReturnDown,
    ReturnUp,
    EnterDown,  // keypad Enter
    EnterUp,
    OtherKey,
    ClickOnButton,
    PressOffButton,
    FocusLost,
    FocusGained,
};

void pushInput(Input input) {
    switch (input) {
    case Input::Tab:
        pushKey(SDLK_TAB, true);
        return pushKey(SDLK_TAB, false);
    case Input::ShiftTab: {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = SDLK_TAB;
        e.key.mod = SDL_KMOD_LSHIFT;
        e.key.down = true;
        push(e);
        e.type = SDL_EVENT_KEY_UP;
        e.key.down = false;
        return push(e);
    }
    case Input::SpaceDown:
        return pushKey(SDLK_SPACE, true);
    case Input::SpaceUp:
        return pushKey(SDLK_SPACE, false);
    case Input::SpaceRepeat:
        return pushKey(SDLK_SPACE, true, true);
    case Input::ReturnDown:
        return pushKey(SDLK_RETURN, true);
    case Input::ReturnUp:
        return pushKey(SDLK_RETURN, false);
    case Input::EnterDown:
        return pushKey(SDLK_KP_ENTER, true);
    case Input::EnterUp:
        return pushKey(SDLK_KP_ENTER, false);
    case Input::OtherKey:
        pushKey(SDLK_A, true);
        return pushKey(SDLK_A, false);
    case Input::ClickOnButton:
        pushButton(true, SDL_BUTTON_LEFT, 650, 300);
        return pushButton(false, SDL_BUTTON_LEFT, 650, 300);
    case Input::PressOffButton:
        pushButton(true, SDL_BUTTON_LEFT, 100, 500);
        return pushButton(false, SDL_BUTTON_LEFT, 100, 500);
    case Input::FocusLost:
        return push(windowEvent(SDL_EVENT_WINDOW_FOCUS_LOST));
    case Input::FocusGained:
        return push(windowEvent(SDL_EVENT_WINDOW_FOCUS_GAINED));
    }
}

TEST_F(AppTest, TheKeyboardFocusesPressesAndClicksTheButtonAndTheRingShowsAfterKeyboardUseOnly) {
    using enum Input;
    const struct {
        const char* name;
        std::vector<Input> inputs;
        bool focused;
        bool ring;
        bool keyPressed;
        int clicks;  // colour changes, each a click
    } cases[] = {
        {"nothing", {}, false, false, false, 0},
        {"Tab focuses and shows the ring", {Tab}, true, true, false, 0},
        {"Shift+Tab too", {ShiftTab}, true, true, false, 0},
        {"Tab twice keeps the focus on the only control", {Tab, Tab}, true, true, false, 0},
        {"Space held presses and does not click yet", {Tab, SpaceDown}, true, true, true, 0},
        {"Space released clicks", {Tab, SpaceDown, SpaceUp}, true, true, false, 1},
        {"its repeats are one press", {Tab, SpaceDown, SpaceRepeat, SpaceRepeat, SpaceUp}, true, true, false, 1},
        {"Return clicks", {Tab, ReturnDown, ReturnUp}, true, true, false, 1},
        {"keypad Enter clicks", {Tab, EnterDown, EnterUp}, true, true, false, 1},
        {"two presses, two clicks", {Tab, SpaceDown, SpaceUp, ReturnDown, ReturnUp}, true, true, false, 2},
        {"Return released while Space holds is no click", {Tab, SpaceDown, ReturnDown, ReturnUp}, true, true, true, 0},
        {"Space without the focus does nothing", {SpaceDown, SpaceUp}, false, false, false, 0},
        {"other keys do nothing", {Tab, OtherKey}, true, true, false, 0},
        {"a click focuses without the ring", {ClickOnButton}, true, false, false, 1},
        {"a click hides the ring", {Tab, ClickOnButton}, true, false, false, 1},
        {"a press elsewhere hides the ring and keeps the focus", {Tab, PressOffButton}, true, false, false, 0},
        {"Space after a click brings the ring", {ClickOnButton, SpaceDown, SpaceUp}, true, true, false, 2},
        {"the window's focus lost takes the focus and the ring", {Tab, FocusLost}, false, false, false, 0},
        {"and brings them back", {Tab, FocusLost, FocusGained}, true, true, false, 0},
        {"a click's focus comes back without the ring", {ClickOnButton, FocusLost, FocusGained}, true, false, false, 1},
        {"focus lost while Space holds: no click", {Tab, SpaceDown, FocusLost, SpaceUp}, false, false, false, 0},
        {"no Tab while the window has no focus", {FocusLost, Tab}, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = startedApp();
        const CircleButton before = Peer::button(*app);
        CircleButton last = before;
        int clicks = 0;
        for (const Input input : c.inputs) {
            pushInput(input);
            Peer::handleEvents(*app);
            clicks += !sameColour(last, Peer::button(*app));
            last = Peer::button(*app);
        }
        const CircleButton& after = Peer::button(*app);
        EXPECT_EQ(after.focused, c.focused);
        EXPECT_EQ(after.focusRing, c.ring);
        EXPECT_EQ(after.keyPressed, c.keyPressed);
        EXPECT_EQ(after.sunk(), c.keyPressed) << "a held key shows the press";
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_TRUE(Peer::running(*app));
        app.reset();
    }
}

}  // namespace
