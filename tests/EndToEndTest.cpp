// The real program in a real X server, seen as a user sees it: the window, the scene, the button under a
// real pointer, resizes through the window system, and how it exits.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>

#include "app/App.h"
#include "support/ButtonFace.h"
#include "support/Canvas.h"
#include "support/XSession.h"

namespace {

constexpr Rgb background{0.1, 0.1, 0.15};

long packed(Rgb c) {
    return channel8(c.r) << 16 | channel8(c.g) << 8 | channel8(c.b);
}

bool near(long got, Rgb expected, int tolerance = 2) {
    return nearWord(got, static_cast<uint32_t>(packed(expected)), tolerance);
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.started()) << "Xvfb did not start";
        window_ = std::make_unique<ProgramWindow>(x_);
        ASSERT_TRUE(window_->found()) << "no window titled Lumivane appeared";
    }

    // Ends the program with Escape, as a user would, unless the test already ended it.
    void TearDown() override {
        if (window_ && window_->found() && !ended_) {
            window_->moveTo(400, 300);
            window_->key("Escape");
            window_->process().wait(10000);
        }
    }

    bool shows(const ButtonFace& face) const {
        return window_->waitUntil([&](const Screenshot& shot) { return face.shownIn(shot); });
    }

    XSession x_;
    std::unique_ptr<ProgramWindow> window_;
    bool ended_ = false;
};

TEST_F(EndToEnd, WindowAppearsAt800By600AndShowsTheScene) {
    int width = 0, height = 0;
    ASSERT_TRUE(window_->size(width, height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    const Rgb bg = quantised(background);
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) {
        return shot.width() == 800 && shot.height() == 600 &&
               near(shot.rgb(150, 125), gradientRectangleColour(150, 125, 50, 50, 200, 150)) &&
               near(shot.rgb(650, 100), over({1.0, 0.5, 0.2}, 0.8, bg)) &&
               near(shot.rgb(600, 190), over({0.2, 1.0, 0.5}, 0.8, bg)) &&
               near(shot.rgb(13, 575), over({0, 0, 0}, 0.5, bg)) && near(shot.rgb(290, 100), bg, 0);
    }));
    EXPECT_TRUE(shows(ButtonFace(800, 600, false, false)));
}

TEST_F(EndToEnd, ButtonGlowsSinksAndChangesColourOnAClick) {
    window_->moveTo(650, 300);
    EXPECT_TRUE(shows(ButtonFace(800, 600, true, false))) << "hover lightens the button";
    window_->buttonDown(1);
    EXPECT_TRUE(shows(ButtonFace(800, 600, true, true))) << "holding the left button sinks it";
    window_->buttonUp(1);
    // A new colour: the face matches the default colour's face neither raised nor sunk.
    const ButtonFace defaultRaised(800, 600, true, false);
    const ButtonFace defaultSunk(800, 600, true, true);
    EXPECT_TRUE(window_->waitUntil(
        [&](const Screenshot& shot) { return !defaultRaised.shownIn(shot) && !defaultSunk.shownIn(shot); }));
}

TEST_F(EndToEnd, PressesThatAreNotClicksLeaveTheColour) {
    const ButtonFace idle(800, 600, false, false);
    const ButtonFace hovered(800, 600, true, false);

    // Press on it, leave, release outside.
    window_->moveTo(650, 300);
    window_->buttonDown(1);
    ASSERT_TRUE(shows(ButtonFace(800, 600, true, true)));
    window_->moveTo(450, 150);
    window_->buttonUp(1);
    EXPECT_TRUE(shows(idle));

    // Press outside, enter, release on it.
    window_->buttonDown(1);
    window_->moveTo(650, 300);
    EXPECT_TRUE(shows(hovered)) << "a press that began outside does not sink the button";
    window_->buttonUp(1);
    // The right button does nothing either.
    window_->buttonDown(3);
    window_->buttonUp(3);
    window_->moveTo(450, 150);
    EXPECT_TRUE(shows(idle)) << "still the default colour";
}

TEST_F(EndToEnd, ResizeMovesCardsButtonAndFooterWithTheirEdges) {
    window_->resize(1000, 700);
    const Rgb bg = quantised(background);
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) {
        return shot.width() == 1000 && shot.height() == 700 &&
               near(shot.rgb(850, 100), over({1.0, 0.5, 0.2}, 0.8, bg)) && near(shot.rgb(650, 100), bg, 0) &&
               near(shot.rgb(13, 675), over({0, 0, 0}, 0.5, bg)) &&
               near(shot.rgb(150, 125), gradientRectangleColour(150, 125, 50, 50, 200, 150));
    }));
    EXPECT_TRUE(shows(ButtonFace(1000, 700, false, false)));
}

TEST_F(EndToEnd, EscapeExitsZero) {
    window_->moveTo(400, 300);
    window_->key("Escape");
    const ProcessResult result = window_->process().wait(10000);
    ended_ = true;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
}

TEST_F(EndToEnd, QuitRequestExitsZero) {
    window_->process().sendSignal(SIGTERM);
    const ProcessResult result = window_->process().wait(10000);
    ended_ = true;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
}

}  // namespace
