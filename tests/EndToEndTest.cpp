// The real program in real window systems, seen as a user sees it: the window, the scene, the button under
// a real pointer, resizes through the window system, and how it exits. One table of cases, run under X11
// (Xvfb alone, and with the openbox window manager) and under Wayland (headless sway, chosen by SDL itself
// and named beside an X display).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "drawing/Scene.h"
#include "drawing/SceneLayout.h"
#include "harness/ButtonFace.h"
#include "harness/Canvas.h"
#include "harness/Patience.h"
#include "harness/ReferenceImages.h"
#include "harness/StandardError.h"
#include "harness/WaylandSession.h"
#include "harness/WholeFrame.h"
#include "harness/XSession.h"

namespace {

constexpr Rgb background{SceneLayout::background.r, SceneLayout::background.g, SceneLayout::background.b};

// Inside the button (radius 60 around (650, 300)) but off the face the checks sample (radius 55), so that a
// pointer image drawn into the screenshot, as on Wayland, never covers what is compared.
constexpr int onButtonX = 708;
constexpr int onButtonY = 300;

// Away from the button and every moving part; where a pointer image is drawn, the screenshot's checks skip
// a box around it.
constexpr int awayX = 450;
constexpr int awayY = 150;

CircleButton restingButton(int width, int height) {
    CircleButton button;
    placeButton(button, width, height);
    return button;
}

const Desktop desktops[] = {
    {"X11", [] { return std::make_unique<XSession>(); }},
    {"X11WithOpenbox", [] { return std::make_unique<XSession>(XSession::WindowManager::Openbox); }},
// The sanitized build runs SDL's software renderer without a GL-backed window framebuffer, which SDL's
// Wayland driver cannot start with (see WaylandStartUp below); its Wayland rows run in the plain builds.
#ifndef LUMIVANE_SANITIZED
    {"WaylandBySdl", [] { return std::make_unique<WaylandSession>(); }},
    {"WaylandNamedBesideX11", [] { return std::make_unique<WaylandSession>(WaylandSession::Choice::NamedBesideX11); }},
#endif
};

class EndToEnd : public testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        session_ = GetParam().start();
        ASSERT_TRUE(session_->started()) << session_->name() << " did not start";
        started_ = std::chrono::steady_clock::now();
        window_ = std::make_unique<ProgramWindow>(*session_);
        ASSERT_TRUE(window_->found()) << "no window titled Lumivane appeared under " << session_->name();
    }

    // Ends the program with Escape, as a user would, unless the test already ended it.
    void TearDown() override {
        if (window_ && window_->found() && !ended_) {
            window_->moveTo(400, 300);
            window_->key("Escape");
            window_->process().wait(10000);
        }
        window_.reset();
        session_.reset();
    }

    bool shows(const ButtonFace& face) const {
        return window_->waitUntil([&](const Screenshot& shot) { return face.shownIn(shot); });
    }

    // The scene's fixed landmarks at a window size: the gradient panel, both cards on the right edge, the
    // footer plate on the bottom edge, and bare background left of the cards.
    bool showsSceneAt(int w, int h) const {
        const Rgb bg = quantised(background);
        // The panel as its reference image has it, drawn alone at the same place (tests/data).
        const ReferenceImage panel("gradient-rectangle");
        EXPECT_TRUE(panel.loaded());
        const uint32_t panelCentre = panel.loaded() ? panel.argb(150, 125) : 0;
        return window_->waitUntil([&](const Screenshot& shot) {
            return shot.width() == w && shot.height() == h && isNear(shot.argb(150, 125), panelCentre) &&
                   isNear(shot.argb(w - 150, 100), opaque(over({1.0, 0.5, 0.2}, 0.8, bg))) &&
                   isNear(shot.argb(w - 200, 190), opaque(over({0.2, 1.0, 0.5}, 0.8, bg))) &&
                   isNear(shot.argb(13, h - 25), opaque(over({0, 0, 0}, 0.5, bg))) &&
                   isNear(shot.argb(w - 350, 100), opaque(bg), 0);
        });
    }

    ProcessResult end() {
        ended_ = true;
        return window_->process().wait(10000);
    }

    std::unique_ptr<WindowSystem> session_;
    std::unique_ptr<ProgramWindow> window_;
    std::chrono::steady_clock::time_point started_;
    bool ended_ = false;
};

TEST_P(EndToEnd, WindowAppearsAt800By600AndShowsTheScene) {
    int width = 0, height = 0;
    ASSERT_TRUE(window_->size(width, height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(window_->applicationId(), LUMIVANE_APP_ID) << "the id of the installed desktop entry";
    EXPECT_TRUE(showsSceneAt(800, 600));
    EXPECT_TRUE(shows(ButtonFace(800, 600, false, false)));
}

TEST_P(EndToEnd, ButtonGlowsSinksAndChangesColourOnAClick) {
    window_->moveTo(onButtonX, onButtonY);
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

TEST_P(EndToEnd, PressesThatAreNotClicksLeaveTheColour) {
    const ButtonFace idle(800, 600, false, false);
    const ButtonFace hovered(800, 600, true, false);

    // Press on it, leave, release outside.
    window_->moveTo(onButtonX, onButtonY);
    window_->buttonDown(1);
    ASSERT_TRUE(shows(ButtonFace(800, 600, true, true)));
    window_->moveTo(450, 150);
    window_->buttonUp(1);
    EXPECT_TRUE(shows(idle));

    // Press outside, enter, release on it.
    window_->buttonDown(1);
    window_->moveTo(onButtonX, onButtonY);
    EXPECT_TRUE(shows(hovered)) << "a press that began outside does not sink the button";
    window_->buttonUp(1);
    // The right button does nothing either.
    window_->buttonDown(3);
    window_->buttonUp(3);
    window_->moveTo(450, 150);
    EXPECT_TRUE(shows(idle)) << "still the default colour";
}

TEST_P(EndToEnd, ResizeMovesCardsButtonAndFooterWithTheirEdges) {
    window_->resize(1000, 700);
    EXPECT_TRUE(showsSceneAt(1000, 700));
    EXPECT_TRUE(shows(ButtonFace(1000, 700, false, false)));
}

TEST_P(EndToEnd, AfterTheSceneHasMovedTheWindowShowsOneWholeFrame) {
    // The pointer lights the button and leaves it while the scene moves on; each frame draws only what
    // changed, so what the window shows must be one whole frame: no trail of a moving part, no glow left.
    window_->moveTo(onButtonX, onButtonY);
    ASSERT_TRUE(shows(ButtonFace(800, 600, true, false)));
    window_->moveTo(awayX, awayY);
    // The face at rest first: that check is cheap, and a slow machine (an emulated one) takes longer to
    // draw the frame without the glow than one whole-frame search of a screenshot taken too early.
    ASSERT_TRUE(shows(ButtonFace(800, 600, false, false)));
    std::this_thread::sleep_for(patient(std::chrono::milliseconds(300)));
    const WholeFrame idle(800, 600, 1.0, restingButton(800, 600));
    EXPECT_TRUE(window_->waitUntil([&](const Screenshot& shot) {
        return idle.shownIn(shot, started_, WholeFrame::aroundPointer(awayX, awayY, 1.0));
    })) << "no screenshot was one whole frame; the last: "
        << window_->keepScreenshot("e2e-whole-frame");
}

TEST_P(EndToEnd, EscapeExitsZero) {
    window_->moveTo(400, 300);
    window_->key("Escape");
    const ProcessResult result = end();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(noProgramFailureLines(result.standardError));
}

TEST_P(EndToEnd, CloseRequestExitsZero) {
    // The window manager's or compositor's close; X with no window manager has only the quit signal.
    if (!window_->close()) {
        window_->process().sendSignal(SIGTERM);
    }
    const ProcessResult result = end();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(noProgramFailureLines(result.standardError));
}

TEST_P(EndToEnd, MaximiseAndRestoreRedrawAtEachSize) {
    if (!window_->maximise(true)) {
        GTEST_SKIP() << session_->name() << " has no maximise request";
    }
    int w = 0, h = 0;
    ASSERT_TRUE(window_->waitUntil([&](const Screenshot& shot) {
        return window_->size(w, h) && w > 800 && h > 600 && shot.width() == w && shot.height() == h;
    })) << "the window did not grow";
    EXPECT_TRUE(showsSceneAt(w, h));
    EXPECT_TRUE(shows(ButtonFace(w, h, false, false)));
    ASSERT_TRUE(window_->maximise(false));
    EXPECT_TRUE(showsSceneAt(800, 600));
    EXPECT_TRUE(shows(ButtonFace(800, 600, false, false)));
}

INSTANTIATE_TEST_SUITE_P(Desktops, EndToEnd, testing::ValuesIn(desktops),
                         [](const testing::TestParamInfo<Desktop>& info) { return info.param.name; });

// Under a window manager the program maps one window, once: never a first one that is destroyed and
// replaced when the renderer is chosen.
class ShownOnce : public testing::TestWithParam<const char*> {};

TEST_P(ShownOnce, UnderAWindowManagerTheProgramMapsExactlyOneWindow) {
    XSession x(XSession::WindowManager::Openbox);
    ASSERT_TRUE(x.started()) << "Xvfb with openbox did not start";
    ChildProcess::Environment env;
    if (*GetParam() != '\0') {
        env.push_back({"SDL_RENDER_DRIVER", GetParam()});
    }
    ProgramWindow window(x, env);
    ASSERT_TRUE(window.found());
    EXPECT_TRUE(window.waitUntil([](const Screenshot& shot) { return shot.width() == 800; }));
    const std::vector<std::string> listed = x.clientsEverListed();
    EXPECT_EQ(listed.size(), 1u) << "client windows listed by the window manager: " << testing::PrintToString(listed);
    window.moveTo(400, 300);
    window.key("Escape");
    EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
}

// SDL's GL renderer (the program's own choice takes the software one on a software rasteriser) makes the X
// window anew; SDL's GL-backed drivers leak on their own under the sanitizer (see the Makefile's test-asan).
#ifndef LUMIVANE_SANITIZED
const char* const shownOnceRenderers[] = {"", "software", "opengl"};
#else
const char* const shownOnceRenderers[] = {"", "software"};
#endif

INSTANTIATE_TEST_SUITE_P(Renderers, ShownOnce, testing::ValuesIn(shownOnceRenderers),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return *info.param == '\0' ? std::string("Default") : std::string(info.param);
                         });

// The window's icon under an X11 window manager: _NET_WM_ICON holds the application's icon at every size
// the program draws it, in straight alpha, as the property wants.
TEST(WindowIcon, UnderX11TheWindowCarriesTheIconAtEverySize) {
    XSession x(XSession::WindowManager::Openbox);
    ASSERT_TRUE(x.started()) << "Xvfb with openbox did not start";
    ProgramWindow window(x);
    ASSERT_TRUE(window.found());
    // Every value of the property, comma-separated: width, height, then width x height 0xAARRGGBB words.
    const std::string text =
        x.capture("xprop -id " + window.id() + " -len 1000000 -notype -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON");
    std::vector<uint32_t> values;
    for (size_t at = text.find('='); at != std::string::npos && at + 1 < text.size(); at = text.find(',', at)) {
        values.push_back(static_cast<uint32_t>(std::stoul(text.substr(at + 1))));
        ++at;
    }
    struct Image {
        uint32_t side;
        const uint32_t* pixels;
        uint32_t at(uint32_t px, uint32_t py) const { return pixels[py * side + px]; }
    };
    std::vector<Image> images;
    std::vector<uint32_t> sides;
    for (size_t i = 0; i + 2 <= values.size(); i += 2 + static_cast<size_t>(values[i]) * values[i + 1]) {
        ASSERT_EQ(values[i], values[i + 1]) << "a square image";
        ASSERT_LE(i + 2 + static_cast<size_t>(values[i]) * values[i], values.size()) << "the image is whole";
        images.push_back({values[i], values.data() + i + 2});
        sides.push_back(values[i]);
    }
    EXPECT_EQ(sides, (std::vector<uint32_t>{16, 22, 24, 32, 48, 64, 128, 256})) << text.substr(0, 200);

    const CircleButton resting;
    const Rgb colour{resting.r, resting.g, resting.b};
    for (const Image& image : images) {
        SCOPED_TRACE(std::to_string(image.side) + " pixels");
        EXPECT_EQ(image.at(0, 0) >> 24, 0u) << "a transparent corner";
        EXPECT_EQ(image.at(image.side / 2, image.side / 2) >> 24, 255u) << "an opaque centre";
    }
    // The small icon's centre is the button's body, as in the theme's 16-pixel reference icon (tests/data);
    // the large one's halo, faint, keeps the button's own colour once its alpha is taken out (premultiplied,
    // it would be nearly black).
    ASSERT_EQ(images.size(), 8u);
    const Image& small = images.front();
    cairo_surface_t* reference = cairo_image_surface_create_from_png(LUMIVANE_TEST_DATA_DIR "/icon-16.png");
    ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS);
    const uint32_t body = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(reference) +
                                                            8 * cairo_image_surface_get_stride(reference))[8];
    cairo_surface_destroy(reference);
    EXPECT_TRUE(isNear(small.at(8, 8) | 0xff000000u, body))
        << describe(small.at(8, 8)) << " against " << describe(body);
    const Image& large = images.back();
    const uint32_t halo = large.at(237, 128);
    EXPECT_GT(halo >> 24, 10u);
    EXPECT_LT(halo >> 24, 80u);
    EXPECT_TRUE(isNear(halo | 0xff000000u, opaque(colour), 12)) << "halo " << describe(halo);

    window.moveTo(400, 300);
    window.key("Escape");
    EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
}

// Whether the window shows something else within the timeout than it does now: the scene moves.
bool animates(const ProgramWindow& window) {
    std::unique_ptr<Screenshot> first;
    // A window being mapped again can be read back only once it is.
    window.waitUntil([&](const Screenshot&) { return (first = window.screenshot())->valid(); });
    return first->valid() && window.waitUntil(
                                 [&](const Screenshot& shot) {
                                     for (int y = 0; y < shot.height(); ++y) {
                                         for (int x = 0; x < shot.width(); ++x) {
                                             if (shot.argb(x, y) != first->argb(x, y)) {
                                                 return true;
                                             }
                                         }
                                     }
                                     return false;
                                 },
                                 std::chrono::seconds(5));
}

// A window minimised by a window manager is not drawn: the program waits for the window system's next event
// and uses next to no processor time; restored, it animates again.
TEST(Minimised, AMinimisedWindowWaitsForTheWindowSystemAndARestoredOneAnimatesAgain) {
    XSession x(XSession::WindowManager::Openbox);
    ASSERT_TRUE(x.started()) << "Xvfb with openbox did not start";
    ProgramWindow window(x);
    ASSERT_TRUE(window.found());
    ASSERT_TRUE(animates(window));

    ASSERT_TRUE(x.run("xdotool windowminimize " + window.id()));
    const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::milliseconds(10000));
    bool hidden = false;
    while (!(hidden = x.run("xprop -id " + window.id() + " _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(hidden) << "openbox did not mark the window hidden";
    // A moment for the frame under way, then a second of waiting (both stretched where everything runs
    // slower, the bound with them); drawing at 60 frames a second takes a quarter of a core and more here
    // (docs/performance.md).
    std::this_thread::sleep_for(patient(std::chrono::milliseconds(200)));
    const double before = window.process().cpuSeconds();
    std::this_thread::sleep_for(patient(std::chrono::milliseconds(1000)));
    EXPECT_LT(window.process().cpuSeconds() - before, 0.05 * timeoutScale())
        << "processor seconds in a second while minimised";

    ASSERT_TRUE(x.run("wmctrl -i -a " + window.id()));
    EXPECT_TRUE(animates(window)) << "the restored window does not move";
    window.moveTo(400, 300);
    window.key("Escape");
    EXPECT_EQ(window.process().wait(10000).exitStatus, 0);
}

// SDL's Wayland driver has no plain window framebuffer, so the software renderer cannot start there when
// SDL may not back the framebuffer with GL: the start-up fails as every failed start does.
TEST(WaylandStartUp, AFailedStartPrintsItsTwoLinesAndExitsOne) {
    WaylandSession wayland;
    ASSERT_TRUE(wayland.started()) << "sway did not start";
    ChildProcess::Environment env = wayland.programEnvironment();
    env.push_back({"SDL_RENDER_DRIVER", "software"});
    env.push_back({"SDL_FRAMEBUFFER_ACCELERATION", "0"});
    ChildProcess program(LUMIVANE_EXECUTABLE, env);
    const ProcessResult result = program.wait(20000);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(
        linesStartWith(result.standardError, {"Failed to create SDL renderer: ", "Failed to initialize application"}))
        << result.standardError;
}

}  // namespace
