// The update step on its own, with no window and no SDL started: hover, press, release inside and outside,
// the colour a click draws, the layout and the animation clock.
#include <SDL3/SDL_mouse.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/SceneState.h"
#include "drawing/SceneFit.h"
#include "harness/Peers.h"

namespace {

using Kind = Input::Kind;

bool sameColour(const CircleButton& a, const CircleButton& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// An 800x600 scene at scale 1, as the program opens it: the button sits at (650, 300), radius 60.
SceneState startedScene() {
    SceneState scene(800, 600);
    scene.setLayout({800, 600});
    return scene;
}

Input motion(float x, float y) {
    return {.kind = Kind::PointerMotion, .x = x, .y = y};
}

Input press(bool down, float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
    return {.kind = down ? Kind::ButtonDown : Kind::ButtonUp, .x = x, .y = y, .button = button};
}

// One step of pointer input, at a named place relative to the button.
enum class Step {
    MotionIn,
    MotionOut,
    LeftDownIn,
    LeftDownOut,
    LeftUpIn,
    LeftUpOut,
    LeftDownRim,
    LeftUpRim,
    RightDownIn,
    RightUpIn,
    MiddleDownIn,
    MiddleUpIn
};

Input input(Step step) {
    constexpr float inX = 660, inY = 310, outX = 500, outY = 300, rimX = 710, rimY = 300;
    switch (step) {
    case Step::MotionIn:
        return motion(inX, inY);
    case Step::MotionOut:
        return motion(outX, outY);
    case Step::LeftDownIn:
        return press(true, inX, inY);
    case Step::LeftDownOut:
        return press(true, outX, outY);
    case Step::LeftUpIn:
        return press(false, inX, inY);
    case Step::LeftUpOut:
        return press(false, outX, outY);
    case Step::LeftDownRim:
        return press(true, rimX, rimY);
    case Step::LeftUpRim:
        return press(false, rimX, rimY);
    case Step::RightDownIn:
        return press(true, inX, inY, SDL_BUTTON_RIGHT);
    case Step::RightUpIn:
        return press(false, inX, inY, SDL_BUTTON_RIGHT);
    case Step::MiddleDownIn:
        return press(true, inX, inY, SDL_BUTTON_MIDDLE);
    case Step::MiddleUpIn:
        return press(false, inX, inY, SDL_BUTTON_MIDDLE);
    }
    return motion(0, 0);
}

TEST(SceneStateTest, PressAndReleaseMakeAClickOnlyWhenBothAreOnTheButton) {
    using enum Step;
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool pressedAfter;
        bool colourChanged;
    } cases[] = {
        {"press inside", {LeftDownIn}, true, false},
        {"press outside", {LeftDownOut}, false, false},
        {"press and release inside", {LeftDownIn, LeftUpIn}, false, true},
        {"press inside, release outside", {LeftDownIn, LeftUpOut}, false, false},
        {"press inside, drag out, release outside", {LeftDownIn, MotionOut, LeftUpOut}, false, false},
        {"press inside, drag out and back, release inside", {LeftDownIn, MotionOut, MotionIn, LeftUpIn}, false, true},
        {"press outside, drag in, release inside", {LeftDownOut, MotionIn, LeftUpIn}, false, false},
        {"release without a press", {LeftUpIn}, false, false},
        {"press and release exactly on the rim", {LeftDownRim, LeftUpRim}, false, true},
        {"right button", {RightDownIn, RightUpIn}, false, false},
        {"middle button", {MiddleDownIn, MiddleUpIn}, false, false},
        {"left press, right release", {LeftDownIn, RightUpIn}, true, false},
        {"right press, left release", {RightDownIn, LeftUpIn}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneState scene = startedScene();
        const CircleButton before = scene.button();
        for (const Step step : c.steps) {
            scene.handle(input(step));
        }
        const CircleButton& after = scene.button();
        EXPECT_EQ(after.pressed, c.pressedAfter);
        EXPECT_EQ(!sameColour(before, after), c.colourChanged);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.radius, before.radius);
    }
}

TEST(SceneStateTest, HoverFollowsMotionOnly) {
    SceneState scene = startedScene();
    const CircleButton& button = scene.button();

    scene.handle(motion(710, 300));  // exactly on the rim
    EXPECT_TRUE(button.hovered);
    scene.handle(motion(710.01f, 300));
    EXPECT_FALSE(button.hovered);

    // Button events carry their own coordinates and leave the hover alone.
    scene.handle(press(true, 650, 300));
    EXPECT_FALSE(button.hovered);
    EXPECT_TRUE(button.pressed);

    // Hovering does not depend on the press either; keys change neither.
    scene.handle(motion(650, 300));
    scene.handle({.kind = Kind::KeyDown, .key = SDLK_SPACE});
    EXPECT_TRUE(button.hovered);
    EXPECT_TRUE(button.pressed);
}

TEST(SceneStateTest, TheLayoutPlacesTheButtonInSceneUnitsAndThePointerIsTestedThere) {
    const struct {
        const char* name;
        Layout layout;
        int width, height;  // the scene, units
        float pointerX;     // the button's centre in window coordinates
    } cases[] = {
        {"scale 1", {1000, 700, 1.0f, 1.0f}, 1000, 700, 850},
        {"density 2", {2000, 1400, 2.0f, 2.0f}, 1000, 700, 850},
        {"content scale 1.5", {1500, 1050, 1.5f, 1.0f}, 1000, 700, 1275},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneState scene(800, 600);
        scene.handle(motion(c.pointerX, c.pointerX * 350 / 850));
        scene.setLayout(c.layout);
        const Frame frame = scene.frame();
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.scale, c.layout.displayScale);
        EXPECT_EQ(frame.button.x, c.width - 150);
        EXPECT_EQ(frame.button.y, c.height / 2.0);
        EXPECT_TRUE(frame.button.hovered) << "the button came to the pointer";
    }
}

// A page's canvas: the scene goes where fitSceneToCanvas puts it, the pointer is tested through the same
// place and scale (a click where the button is drawn recolours it; one where it would be unfitted does
// not), and a finger as the main pointer puts the tap hint in the footer.
TEST(SceneStateTest, OnAPageTheFittedSceneIsWhereTheButtonIsHit) {
    const struct {
        const char* name;
        Layout layout;
        SceneFit fit;
    } cases[] = {
        {"a phone upright, 390 x 750 CSS pixels at 3",
         {1170, 2250, 3.0f, 3.0f, true, true},
         {800, 600, 1.4625, 0, 686}},
        {"2560 x 1340 CSS pixels at 1", {2560, 1340, 1.0f, 1.0f, true, false}, {800, 600, 2.2333333333333334, 387, 0}},
        {"1280 x 750, not fitted", {1280, 750, 1.0f, 1.0f, true, false}, {1280, 750, 1.0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneState scene(800, 600);
        scene.setLayout(c.layout);
        const Frame frame = scene.frame();
        EXPECT_EQ(frame.width, c.fit.width);
        EXPECT_EQ(frame.height, c.fit.height);
        EXPECT_NEAR(frame.scale, c.fit.scale, 1e-9);
        EXPECT_EQ(frame.offsetX, c.fit.offsetX);
        EXPECT_EQ(frame.offsetY, c.fit.offsetY);
        EXPECT_EQ(frame.tapHint, c.layout.coarsePointer);
        // The button's centre as drawn, in window coordinates (CSS pixels).
        const auto window = [&](double units, double offset) {
            return static_cast<float>((offset + units * frame.scale) / c.layout.pixelDensity);
        };
        const float x = window(frame.button.x, frame.offsetX), y = window(frame.button.y, frame.offsetY);
        const CircleButton before = scene.button();
        scene.handle(press(true, x, y));
        scene.handle(press(false, x, y));
        EXPECT_FALSE(sameColour(scene.button(), before)) << "a click on the drawn button at " << x << "," << y;
        if (frame.offsetX != 0 || frame.offsetY != 0) {
            // Where the button's centre would be in window coordinates without the fit's place and scale.
            const CircleButton clicked = scene.button();
            const float ux = static_cast<float>(frame.button.x), uy = static_cast<float>(frame.button.y);
            scene.handle(press(true, ux, uy));
            scene.handle(press(false, ux, uy));
            EXPECT_TRUE(sameColour(scene.button(), clicked)) << "a click at the unfitted place misses";
        }
    }
}

TEST(SceneStateTest, EachClickDrawsANewLightColour) {
    SceneState scene = startedScene();
    std::vector<CircleButton> colours{scene.button()};
    for (int click = 0; click < 2; ++click) {
        scene.handle(press(true, 650, 300));
        scene.handle(press(false, 650, 300));
        colours.push_back(scene.button());
    }
    for (size_t i = 1; i < colours.size(); ++i) {
        SCOPED_TRACE("click " + std::to_string(i));
        EXPECT_FALSE(sameColour(colours[i], colours[i - 1]));
        for (const double channel : {colours[i].r, colours[i].g, colours[i].b}) {
            EXPECT_GE(channel, 0.3);
            EXPECT_LT(channel, 1.0);
        }
    }
}

TEST(SceneStateTest, TheClockAddsTheMillisecondsBetweenTicks) {
    SceneState scene = startedScene();
    scene.startClock(1000);
    const struct {
        Uint64 ticks;
        float clock;
    } ticks[] = {{1000, 0.0f}, {1016, 0.016f}, {1016, 0.016f}, {1266, 0.266f}, {4266, 3.266f}};
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.ticks);
        scene.tick(t.ticks);
        EXPECT_NEAR(scene.animationTime(), t.clock, 1e-6);
        EXPECT_EQ(scene.frame().animationTime, scene.animationTime());
    }
}

// Asked for less motion, the clock holds and the button still clicks; asked for more contrast, the frame's
// button says so. Lifted, the clock goes on from where it stood.
TEST(SceneStateTest, PreferencesHoldTheClockAndReachTheButtonsLook) {
    SceneState scene = startedScene();
    scene.startClock(1000);
    const struct {
        Uint64 ticks;
        LookPreferences preferences;
        float clock;
    } steps[] = {
        {1100, {}, 0.1f},
        {1200, {.reduceMotion = true}, 0.1f},
        {5000, {.reduceMotion = true, .moreContrast = true}, 0.1f},
        {5250, {.moreContrast = true}, 0.35f},
        {5500, {}, 0.6f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ticks);
        scene.setPreferences(s.preferences);
        const CircleButton before = scene.button();
        scene.handle(press(true, 650, 300));
        scene.handle(press(false, 650, 300));
        scene.tick(s.ticks);
        EXPECT_NEAR(scene.animationTime(), s.clock, 1e-5);
        EXPECT_FALSE(sameColour(scene.button(), before)) << "a click recolours the button";
        EXPECT_EQ(scene.frame().button.moreContrast, s.preferences.moreContrast);
    }
}

// A page's button element takes the focus: the button has it, ring and all, as after Tab; when the element
// loses it, the button does, and a Space held meanwhile clicks nothing on its release.
TEST(SceneStateTest, TheFocusFromAClientIsTheButtonsWithItsRing) {
    SceneState scene = startedScene();
    const Input spaceDown{.kind = Kind::KeyDown, .key = SDLK_SPACE};
    const Input spaceUp{.kind = Kind::KeyUp, .key = SDLK_SPACE};
    scene.focusFromClient(true);
    EXPECT_TRUE(scene.button().focused);
    EXPECT_TRUE(scene.button().focusRing);
    scene.handle(spaceDown);
    EXPECT_TRUE(scene.button().keyPressed);
    const CircleButton before = scene.button();
    scene.focusFromClient(false);
    scene.handle(spaceUp);
    EXPECT_FALSE(scene.button().focused);
    EXPECT_FALSE(scene.button().focusRing);
    EXPECT_FALSE(scene.button().keyPressed);
    EXPECT_TRUE(sameColour(scene.button(), before)) << "no click without the focus";
}

// A page's button element held down by a Space: the focused button shows pressed until it is let go, and the
// click is the element's own, not the release's; without the focus, or with the window's own key holding
// the button, the hold changes nothing.
TEST(SceneStateTest, AClientHoldingTheButtonSinksItWhileItHasTheFocus) {
    const Input spaceDown{.kind = Kind::KeyDown, .key = SDLK_SPACE};
    const struct {
        const char* what;
        bool focused;
        bool ownKey;
        bool held;
        bool sunk;
    } rows[] = {
        {"held with the focus", true, false, true, true},
        {"let go", true, false, false, false},
        {"held without the focus", false, false, true, false},
        {"let go while the window's own Space holds it", true, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SceneState scene = startedScene();
        scene.focusFromClient(row.focused);
        if (row.ownKey) {
            scene.handle(spaceDown);
        }
        const CircleButton before = scene.button();
        scene.holdFromClient(true);
        scene.holdFromClient(row.held);
        EXPECT_EQ(scene.button().sunk(), row.sunk);
        EXPECT_TRUE(sameColour(scene.button(), before)) << "a hold alone clicks nothing";
    }
}

TEST(SceneStateTest, AnimationClockAdvancesEvenlyAfterThirtyDays) {
    SceneState scene = startedScene();
    const double loop = animationLoopSeconds;
    const double start = 30.0 * 24 * 3600;
    AppTestPeer::animationTime(scene) = static_cast<float>(start);

    const float step = 0.016f;
    scene.update(step);
    // The clock now holds the same moment of the animation's 20π-second loop.
    EXPECT_NEAR(scene.animationTime(), std::fmod(start + step, loop), 1e-4);
    for (int frame = 0; frame < 10000; ++frame) {
        const double before = scene.animationTime();
        scene.update(step);
        ASSERT_GE(scene.animationTime(), 0.0f);
        ASSERT_LT(scene.animationTime(), loop);
        const double advanced = std::fmod(scene.animationTime() - before + loop, loop);
        ASSERT_NEAR(advanced, step, 1e-5) << "frame " << frame;
    }
}

}  // namespace
