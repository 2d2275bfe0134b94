// The application under abuse, through its real event path under SDL's offscreen video driver: storms of
// resizes (tiny, huge, zero, and sizes the buffers cannot be built at) and a completely full event queue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "harness/Events.h"
#include "harness/Faults.h"
#include "harness/Peers.h"

namespace {

using Peer = AppTestPeer;
using Buffers = RendererTestPeer;

// The largest image Cairo (through pixman) will make, in either direction.
constexpr int cairoMaxSize = 32767;

class StressTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
        Faults::reset();
        app_ = std::make_unique<App>("Lumivane", 800, 600);
        ASSERT_TRUE(app_->init());
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    }
    void TearDown() override {
        app_.reset();
        Faults::reset();
    }

    Renderer& presenter() { return *Peer::presenter(*app_); }

    // All four buffers exist and have exactly the window's size, Cairo drawing into the SDL surface.
    void expectBuffersMatchWindow() {
        const int w = app_->getWidth(), h = app_->getHeight();
        ASSERT_EQ(presenter().getWidth(), w);
        ASSERT_EQ(presenter().getHeight(), h);
        SDL_Surface* surface = Buffers::sdlSurface(presenter());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, w);
        EXPECT_EQ(surface->h, h);
        float tw = 0, th = 0;
        ASSERT_TRUE(SDL_GetTextureSize(Buffers::texture(presenter()), &tw, &th)) << SDL_GetError();
        EXPECT_EQ(tw, w);
        EXPECT_EQ(th, h);
        cairo_surface_t* target = cairo_get_target(Buffers::context(presenter()));
        EXPECT_EQ(target, Buffers::cairoSurface(presenter()));
        EXPECT_EQ(cairo_image_surface_get_width(target), w);
        EXPECT_EQ(cairo_image_surface_get_height(target), h);
        EXPECT_EQ(cairo_image_surface_get_data(target), surface->pixels);
    }

    // One frame as the loop draws it; true when it reached the screen.
    bool frame() {
        const int before = Faults::presentCalls();
        Peer::update(*app_, 0.016f);
        Peer::render(*app_);
        return Faults::presentCalls() == before + 1;
    }

    int maxTextureSize() {
        return static_cast<int>(SDL_GetNumberProperty(SDL_GetRendererProperties(Peer::sdlRenderer(*app_)),
                                                      SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0));
    }

    std::unique_ptr<App> app_;
};

std::string sizeName(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// Sizes a user can drag a window to, from a fixed seed so every run tries the same ones.
std::vector<std::pair<int, int>> ordinarySizes(int count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> width(1, 2500), height(1, 1600);
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) {
        sizes.emplace_back(width(generator), height(generator));
    }
    return sizes;
}

TEST_F(StressTest, ResizesOneByOneAlwaysLeaveBuffersOfTheWindowsSize) {
    auto sizes = ordinarySizes(200, 1);
    for (const auto& extreme : {std::pair{1, 1}, {1, 2}, {2, 1}, {8000, 1}, {1, 6000}, {4000, 3}, {800, 600}}) {
        sizes.push_back(extreme);
    }
    int presented = 0;
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(sizeName(w, h));
        CerrCapture errors;
        pushResize(w, h);
        Peer::handleEvents(*app_);
        ASSERT_EQ(app_->getWidth(), w);
        ASSERT_EQ(app_->getHeight(), h);
        expectBuffersMatchWindow();
        EXPECT_EQ(errors.text(), "");
        presented += frame();
    }
    EXPECT_EQ(presented, static_cast<int>(sizes.size()));
}

TEST_F(StressTest, ABatchOfResizesEndsAtTheLastOne) {
    for (unsigned batch = 0; batch < 4; ++batch) {
        const auto sizes = ordinarySizes(100, 10 + batch);
        for (const auto& [w, h] : sizes) {
            pushResize(w, h);
        }
        Peer::handleEvents(*app_);
        SCOPED_TRACE("batch " + std::to_string(batch));
        EXPECT_EQ(app_->getWidth(), sizes.back().first);
        EXPECT_EQ(app_->getHeight(), sizes.back().second);
        expectBuffersMatchWindow();
        EXPECT_TRUE(frame());
    }
}

// A size the buffers cannot be built at prints the failing step's line; while no context exists frames are
// skipped, and the next size that can be built brings everything back.
TEST_F(StressTest, AFailedRebuildSkipsFramesUntilAGoodResizeRecovers) {
    struct Case {
        std::string name;
        int w, h;
        std::optional<Faults::Call> injected;  // a failure made through the seam, if any
        std::string line;
        bool framesDrawn;  // a context exists, so frames are still drawn and presented
    };
    std::vector<Case> cases = {
        {"wider than Cairo allows", cairoMaxSize + 1, 10, std::nullopt, "Failed to create Cairo surface\n", false},
        {"taller than Cairo allows", 10, cairoMaxSize + 1, std::nullopt, "Failed to create Cairo surface\n", false},
        {"SDL cannot make the surface", 640, 480, Faults::Call::CreateSurface,
         "Failed to create SDL surface: injected surface failure\n", false},
    };
    // SDL reports a limit for renderers that have one (GL); the software renderer has none.
    if (const int limit = maxTextureSize(); limit > 0 && limit < cairoMaxSize) {
        cases.push_back({"wider than the renderer's textures", limit + 1, 4, std::nullopt,
                         "Failed to create SDL texture: Texture dimensions are limited to " + std::to_string(limit) +
                             "x" + std::to_string(limit) + "\n",
                         true});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CerrCapture errors;
            if (c.injected) {
                Faults::failNext(*c.injected);
            }
            pushResize(c.w, c.h);
            Peer::handleEvents(*app_);
            EXPECT_EQ(errors.text(), c.line);
        }
        EXPECT_EQ(presenter().beginFrame() != nullptr, c.framesDrawn);
        EXPECT_EQ(Buffers::texture(presenter()), nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(frame(), c.framesDrawn);
        }
        // A second failing size in a row changes nothing for the worse.
        {
            CerrCapture errors;
            pushResize(c.w, c.h + 1);
            if (c.injected) {
                Faults::failNext(*c.injected);
            }
            Peer::handleEvents(*app_);
            EXPECT_FALSE(errors.text().empty());
        }
        pushResize(1024, 768);
        Peer::handleEvents(*app_);
        expectBuffersMatchWindow();
        EXPECT_TRUE(frame());
    }
}

// A minimised window can report a size of 0. Nothing can be shown at that size; the loop must go on
// without crashing and pick up again at the next real size.
TEST_F(StressTest, AZeroSizedWindowNeitherCrashesNorStopsTheLoop) {
    for (const auto& [w, h] : {std::pair{0, 0}, {0, 600}, {800, 0}}) {
        SCOPED_TRACE(sizeName(w, h));
        {
            CerrCapture errors;
            pushResize(w, h);
            Peer::handleEvents(*app_);
            EXPECT_EQ(errors.text().rfind("Failed to create SDL texture: ", 0), 0u) << errors.text();
        }
        EXPECT_EQ(presenter().getWidth(), w);
        EXPECT_EQ(presenter().getHeight(), h);
        for (int i = 0; i < 3; ++i) {
            frame();
        }
        // The surface and the context exist at that size, so the loop still draws (nothing) and presents;
        // only the texture is missing. run() ends after its one iteration: nothing is stuck on the size.
        const int before = Faults::presentCalls();
        pushQuit();
        Peer::keepRunning(*app_);
        app_->run();
        EXPECT_EQ(Faults::presentCalls(), before + 1);

        pushResize(640, 480);
        Peer::handleEvents(*app_);
        expectBuffersMatchWindow();
        EXPECT_TRUE(frame());
    }
}

// SDL's queue holds at most 65,535 events. Filled to the brim with pointer motion and a quit, one run of
// the loop handles every one of them before it draws its only frame.
TEST_F(StressTest, AFullQueueOfMotionIsHandledBeforeTheNextFrame) {
    int total = 0;
    for (const bool endsOnTheButton : {true, false}) {
        SCOPED_TRACE(endsOnTheButton ? "last motion on the button" : "last motion off the button");
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        Faults::reset();
        Peer::button(*app_).hovered = !endsOnTheButton;

        auto pushMotionAt = [](bool onButton, int i) {
            SDL_Event motion{};
            motion.type = SDL_EVENT_MOUSE_MOTION;
            motion.motion.x = onButton ? 650.0f + static_cast<float>(i % 50) : 100.0f;
            motion.motion.y = 300.0f;
            return SDL_PushEvent(&motion);
        };
        // Find the queue's real capacity, then fill it again: motion alternately on and off the button at
        // (650, 300), so that only the last motion decides the hover, and one quit at the very end.
        int capacity = 0;
        while (pushMotionAt(false, capacity)) {
            ++capacity;
        }
        ASSERT_GE(capacity, 65000);
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        const int motions = capacity - 1;
        for (int i = 0; i < motions; ++i) {
            const bool onButton = ((motions - 1 - i) % 2 == 0) == endsOnTheButton;
            ASSERT_TRUE(pushMotionAt(onButton, i)) << "motion " << i << ": " << SDL_GetError();
        }
        pushQuit();
        total += capacity;

        Peer::keepRunning(*app_);
        app_->run();
        EXPECT_EQ(Faults::presentCalls(), 1);
        EXPECT_EQ(Peer::button(*app_).hovered, endsOnTheButton);
        EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_MOUSE_MOTION, SDL_EVENT_MOUSE_MOTION), 0);
    }
    RecordProperty("events_queued", total);
}

}  // namespace
