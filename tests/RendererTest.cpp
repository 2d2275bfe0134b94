// The presenter over a real SDL renderer under SDL's offscreen video driver: buffer sizes, rebuilds, the
// pixel round trip from Cairo to the screen, and every failure path with the half-built state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "harness/CerrCapture.h"
#include "harness/Faults.h"
#include "harness/RendererPeer.h"

namespace {

using Peer = RendererTestPeer;

// One SDL session with a window and an SDL renderer; the parameter names the render driver, empty for SDL's
// own choice.
class RendererTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SDL_setenv_unsafe("SDL_VIDEO_DRIVER", "offscreen", 1);
        Faults::reset();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window_ = SDL_CreateWindow("presenter test", width, height, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        const char* driver = GetParam();
        sdlRenderer_ = SDL_CreateRenderer(window_, *driver ? driver : nullptr);
        ASSERT_NE(sdlRenderer_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (sdlRenderer_ != nullptr) {
            SDL_DestroyRenderer(sdlRenderer_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
    }

    static void expectBuffersOfSize(const Renderer& renderer, int w, int h) {
        EXPECT_EQ(renderer.getWidth(), w);
        EXPECT_EQ(renderer.getHeight(), h);
        SDL_Surface* surface = Peer::sdlSurface(renderer);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, w);
        EXPECT_EQ(surface->h, h);
        float tw = 0, th = 0;
        ASSERT_TRUE(SDL_GetTextureSize(Peer::texture(renderer), &tw, &th)) << SDL_GetError();
        EXPECT_EQ(tw, w);
        EXPECT_EQ(th, h);
        cairo_surface_t* cairoSurface = Peer::cairoSurface(renderer);
        EXPECT_EQ(cairo_image_surface_get_width(cairoSurface), w);
        EXPECT_EQ(cairo_image_surface_get_height(cairoSurface), h);
        // Cairo draws straight into the SDL surface's memory, row for row.
        EXPECT_EQ(cairo_image_surface_get_data(cairoSurface), surface->pixels);
        EXPECT_EQ(cairo_image_surface_get_stride(cairoSurface), surface->pitch);
        EXPECT_EQ(cairo_get_target(Peer::context(renderer)), cairoSurface);
    }

    static constexpr int width = 64;
    static constexpr int height = 48;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
};

TEST_P(RendererTest, InitAndResizeGiveBuffersOfExactlyTheRequestedSize) {
    Renderer renderer(sdlRenderer_, width, height);
    EXPECT_EQ(Peer::sdlSurface(renderer), nullptr) << "the constructor allocates nothing";
    ASSERT_TRUE(renderer.init());
    expectBuffersOfSize(renderer, width, height);

    for (const auto& [w, h] : {std::pair{100, 30}, {1, 1}, {333, 257}}) {
        renderer.resize(w, h);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        expectBuffersOfSize(renderer, w, h);
        EXPECT_EQ(renderer.beginFrame(), Peer::context(renderer));
    }
}

TEST_P(RendererTest, ResizeToTheSameSizeKeepsTheVeryHandles) {
    Renderer renderer(sdlRenderer_, width, height);
    ASSERT_TRUE(renderer.init());
    const int created = Faults::buffersCreated();
    SDL_Surface* surface = Peer::sdlSurface(renderer);
    SDL_Texture* texture = Peer::texture(renderer);
    cairo_surface_t* cairoSurface = Peer::cairoSurface(renderer);
    cairo_t* context = Peer::context(renderer);

    renderer.resize(width, height);
    EXPECT_EQ(Peer::sdlSurface(renderer), surface);
    EXPECT_EQ(Peer::texture(renderer), texture);
    EXPECT_EQ(Peer::cairoSurface(renderer), cairoSurface);
    EXPECT_EQ(Peer::context(renderer), context);
    EXPECT_EQ(Faults::buffersCreated(), created);
}

TEST_P(RendererTest, WhatCairoDrewIsWhatTheRendererShows) {
    Renderer renderer(sdlRenderer_, width, height);
    ASSERT_TRUE(renderer.init());
    // Four opaque quadrants whose channels all differ, so any swap of channels shows.
    const uint32_t colours[4] = {0xff123456, 0xff89abcd, 0xfffe0102, 0xff03fd7f};
    cairo_t* cr = renderer.beginFrame();
    ASSERT_NE(cr, nullptr);
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = colours[i];
        cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
        cairo_rectangle(cr, (i % 2) * width / 2, (i / 2) * height / 2, width / 2, height / 2);
        cairo_fill(cr);
    }
    renderer.endFrame();

    SDL_Surface* shown = SDL_RenderReadPixels(sdlRenderer_, nullptr);
    ASSERT_NE(shown, nullptr) << SDL_GetError();
    SDL_Surface* argb = SDL_ConvertSurface(shown, SDL_PIXELFORMAT_ARGB8888);
    SDL_DestroySurface(shown);
    ASSERT_NE(argb, nullptr) << SDL_GetError();
    ASSERT_EQ(argb->w, width);
    ASSERT_EQ(argb->h, height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < width; ++x) {
            const uint32_t expected = colours[(y >= height / 2) * 2 + (x >= width / 2)];
            if (row[x] != expected && mismatches++ < 5) {
                ADD_FAILURE() << std::hex << "pixel (" << std::dec << x << ", " << y << ") shows 0x" << std::hex
                              << row[x] << ", drawn 0x" << expected;
            }
        }
    }
    SDL_DestroySurface(argb);
    EXPECT_EQ(mismatches, 0);
}

TEST_P(RendererTest, ContextKeepsItsStateFromFrameToFrame) {
    Renderer renderer(sdlRenderer_, width, height);
    ASSERT_TRUE(renderer.init());
    cairo_t* cr = renderer.beginFrame();
    cairo_set_line_width(cr, 7);
    cairo_set_source_rgb(cr, 0.25, 0.5, 0.75);
    renderer.endFrame();
    cr = renderer.beginFrame();
    EXPECT_DOUBLE_EQ(cairo_get_line_width(cr), 7);
    double r, g, b, a;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_DOUBLE_EQ(g, 0.5);
}

TEST_P(RendererTest, ADamagedFrameIsClippedToItsRectanglesAndKeepsTheCallersPath) {
    Renderer renderer(sdlRenderer_, width, height);
    ASSERT_TRUE(renderer.init());
    cairo_t* cr = renderer.beginFrame();
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x1 - x0, width) << "new buffers: the whole frame, whatever was damaged";
    // A path begun in one frame, to be carried into the next.
    cairo_move_to(cr, 5, 6);
    cairo_line_to(cr, 30, 20);
    renderer.endFrame();

    renderer.damage({10, 8, 12, 9});
    renderer.damage({-5, -5, 7, 6});  // cut by the buffers' edge to 2x1
    cr = renderer.beginFrame();
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    ASSERT_EQ(clip->status, CAIRO_STATUS_SUCCESS);
    double area = 0;
    for (int i = 0; i < clip->num_rectangles; ++i) {
        area += clip->rectangles[i].width * clip->rectangles[i].height;
    }
    cairo_rectangle_list_destroy(clip);
    EXPECT_EQ(area, 12 * 9 + 2 * 1);
    double px, py;
    cairo_get_current_point(cr, &px, &py);
    EXPECT_EQ(px, 30);
    EXPECT_EQ(py, 20);
    cairo_path_t* path = cairo_copy_path(cr);
    EXPECT_EQ(path->num_data, 4) << "a move and a line, two elements of two entries each";
    cairo_path_destroy(path);
    renderer.endFrame();

    // Nothing damaged: nothing drawn; and the clip is gone once the frame ends.
    cr = renderer.beginFrame();
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x1 - x0, 0);
    renderer.endFrame();
    renderer.damageAll();
    cr = renderer.beginFrame();
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x1 - x0, width);
    EXPECT_EQ(y1 - y0, height);
    renderer.endFrame();
}

// Each step of the build failing, at start-up or in a rebuild: false, its line on standard error and the
// half-built state it leaves, which the destructor then releases (the sanitizer and valgrind runs catch any leak or
// double free).
struct FailureCase {
    Faults::Call call;
    const char* line;
    bool surface, cairoSurface, context;
};

TEST_P(RendererTest, EveryFailedStepPrintsItsLineAndLeavesWhatExists) {
    const FailureCase cases[] = {
        {Faults::Call::CreateSurface, "Failed to create SDL surface: injected surface failure\n", false, false, false},
        {Faults::Call::CreateCairoSurface, "Failed to create Cairo surface\n", true, true, false},
        {Faults::Call::CreateCairoContext, "Failed to create Cairo context\n", true, true, true},
        {Faults::Call::CreateTexture, "Failed to create SDL texture: injected texture failure\n", true, true, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.line);
        for (const bool atResize : {false, true}) {
            SCOPED_TRACE(atResize ? "during a resize" : "during init");
            auto renderer = std::make_unique<Renderer>(sdlRenderer_, width, height);
            CerrCapture errors;
            if (atResize) {
                ASSERT_TRUE(renderer->init());
                Faults::failNext(c.call);
                EXPECT_FALSE(renderer->resize(width + 10, height + 10));
                // Asked again for the size it failed at, it still says it has no whole set of buffers.
                EXPECT_FALSE(renderer->resize(width + 10, height + 10));
            } else {
                Faults::failNext(c.call);
                EXPECT_FALSE(renderer->init());
            }
            EXPECT_EQ(errors.text(), c.line);
            EXPECT_EQ(Peer::sdlSurface(*renderer) != nullptr, c.surface);
            EXPECT_EQ(Peer::cairoSurface(*renderer) != nullptr, c.cairoSurface);
            EXPECT_EQ(Peer::context(*renderer) != nullptr, c.context);
            EXPECT_EQ(Peer::texture(*renderer), nullptr);
            // A failed Cairo object is kept in its field, in its error state, until the next cleanup.
            if (c.call == Faults::Call::CreateCairoSurface) {
                EXPECT_NE(cairo_surface_status(Peer::cairoSurface(*renderer)), CAIRO_STATUS_SUCCESS);
            }
            if (c.call == Faults::Call::CreateCairoContext) {
                EXPECT_NE(cairo_status(Peer::context(*renderer)), CAIRO_STATUS_SUCCESS);
            }
            // The frame loop only draws when there is a context; a broken one swallows the drawing, and
            // presenting without a texture is refused by SDL without harm.
            if (cairo_t* cr = renderer->beginFrame()) {
                cairo_paint(cr);
                renderer->endFrame();
            }
            renderer.reset();
        }
    }
}

// The buffers' cap: the frame's own size where it fits; else each side scaled by the one factor that fits
// the largest texture (a side) and maxBufferPixels (in all), rounded down. E.g. 5000x4000 is 20 million
// pixels: the factor is sqrt(2^24 / 2e7) = 0.9159, so 4579x3663.
TEST(BufferCap, FitsTheLargestTextureAndTheMemoryBoundKeepingTheShape) {
    const struct {
        int width, height, maxTexture;
        SDL_Point expected;
    } cases[] = {
        {800, 600, 16384, {800, 600}},       {4096, 4096, 0, {4096, 4096}},    {5000, 4000, 0, {4579, 3663}},
        {20000, 20000, 16384, {4096, 4096}}, {32767, 100, 16384, {16384, 50}}, {100, 40000, 8000, {20, 8000}},
        {1, 100000, 16384, {1, 16384}},      {32767, 32767, 0, {4096, 4096}},
    };
    for (const auto& c : cases) {
        const SDL_Point fitted = fitBuffers(c.width, c.height, c.maxTexture);
        EXPECT_EQ(fitted.x, c.expected.x) << c.width << "x" << c.height << " under " << c.maxTexture;
        EXPECT_EQ(fitted.y, c.expected.y) << c.width << "x" << c.height << " under " << c.maxTexture;
    }
}

// A window past the cap: its frames are drawn on the largest buffers of its shape that fit, scaled up over
// the whole window (never blank), and the presenter says so once however often the buffers are rebuilt.
TEST_P(RendererTest, AWindowPastTheCapIsDrawnScaledUpAndSaysSoOnce) {
    // 20 million pixels, past the 16.8 million of one buffer, within the largest texture of the drivers here
    // (a window wider than that cannot even be read back). A window of its own, made at that size: an
    // offscreen GL window keeps the drawable it was made with.
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow("presenter test", 5000, 4000, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    sdlRenderer_ = SDL_CreateRenderer(window_, *GetParam() ? GetParam() : nullptr);
    ASSERT_NE(sdlRenderer_, nullptr) << SDL_GetError();
    int w = 0, h = 0;
    ASSERT_TRUE(SDL_GetCurrentRenderOutputSize(sdlRenderer_, &w, &h)) << SDL_GetError();
    ASSERT_EQ(w, 5000);
    ASSERT_EQ(h, 4000);
    const int maxTexture = static_cast<int>(
        SDL_GetNumberProperty(SDL_GetRendererProperties(sdlRenderer_), SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0));

    CerrCapture errors;
    Renderer renderer(sdlRenderer_, w, h);
    ASSERT_TRUE(renderer.init());
    // Rebuilt at a device reset, at another size past the cap, and at this one again.
    ASSERT_TRUE(renderer.rebuild());
    ASSERT_TRUE(renderer.resize(4800, 4000));
    ASSERT_TRUE(renderer.resize(w, h));
    const SDL_Surface* buffer = Peer::sdlSurface(renderer);
    EXPECT_LE(static_cast<long long>(buffer->w) * buffer->h, maxBufferPixels);
    if (maxTexture > 0) {
        EXPECT_LE(std::max(buffer->w, buffer->h), maxTexture);
    }
    // The frame's shape, to a pixel.
    EXPECT_NEAR(buffer->w, static_cast<double>(w) * buffer->h / h, static_cast<double>(w) / h + 1);
    // Drawn in the window's pixels, twice (the second frame is whole too): the left half red, the right blue.
    for (int frame = 0; frame < 2; ++frame) {
        cairo_t* cr = renderer.beginFrame();
        ASSERT_NE(cr, nullptr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, w / 2.0, h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
        cairo_fill(cr);
        renderer.endFrame();
    }
    // A band across the middle and the last row: each half shows its colour out to the window's edges and up
    // to near the seam, where the scaling blends the two.
    for (const int y : {h / 2, h - 1}) {
        const SDL_Rect band{0, y, w, 1};
        SDL_Surface* shown = SDL_RenderReadPixels(sdlRenderer_, &band);
        ASSERT_NE(shown, nullptr) << SDL_GetError();
        SDL_Surface* argb = SDL_ConvertSurface(shown, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(shown);
        ASSERT_NE(argb, nullptr) << SDL_GetError();
        const auto* row = static_cast<const uint32_t*>(argb->pixels);
        for (const int x : {0, w / 4, w / 2 - 8, w / 2 + 8, 3 * w / 4, w - 1}) {
            EXPECT_EQ(row[x], x < w / 2 ? 0xffff0000u : 0xff0000ffu) << "at (" << x << ", " << y << ")";
        }
        SDL_DestroySurface(argb);
    }
    const std::string said = errors.text();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("The window's 5000x4000 pixels are more than the presenter holds", 0), 0u) << said;
}

INSTANTIATE_TEST_SUITE_P(RenderDrivers, RendererTest, testing::Values("", "software"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string(info.param) : std::string("default");
                         });

}  // namespace
