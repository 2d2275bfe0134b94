// Drawing only what changed, proven by equality: the application runs thousands of consecutive frames
// through its own event handling, clock and damage, with the pointer, clicks, the keyboard's focus ring and
// presses, the window's focus going and coming, resizes, a device reset, a hidden spell and the clock's wrap
// interleaved, at display scales whole and fractional. After every frame the presenter's surface must equal
// a whole frame drawn at that moment, pixel for pixel, and so must what the window shows, read back after
// the partial uploads. On a mismatch the frame, the expected one and their difference are written to the
// test output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawing/Scene.h"
#include "harness/Canvas.h"
#include "harness/Events.h"
#include "harness/FailureImages.h"
#include "harness/Faults.h"
#include "harness/Peers.h"

namespace {

using Peer = AppTestPeer;

// What happens before one frame: the window system's events, or a longer step of the clock.
enum class Kind {
    Motion,
    Down,
    Up,
    KeyDown,
    KeyUp,
    FocusLost,
    FocusGained,
    Resize,
    DeviceReset,
    Hide,
    Show,
    ScaleChange,
    Tick
};

struct Event {
    int frame;
    Kind kind;
    int a = 0;  // x, width, key or milliseconds
    int b = 0;  // y or height
};

// In scene units, above the window's minimum (500x495): the button of a 520x500 scene sits at (370, 250),
// radius 60.
const std::vector<Event> script = {
    {20, Kind::Motion, 380, 260},  // onto the button: it lights
    {21, Kind::Tick, 0},           // two frames in one tick
    {30, Kind::Down, 380, 260},    // it sinks
    {38, Kind::Up, 380, 260},      // a click: a new colour
    {45, Kind::Motion, 100, 100},  // off it
    {46, Kind::Tick, 1},
    {47, Kind::Resize, 1000, 1000},  // the button clear of every moving part: its own damage alone holds it
    {48, Kind::KeyDown, SDLK_TAB},   // the focus ring comes
    {48, Kind::KeyUp, SDLK_TAB},
    {50, Kind::KeyDown, SDLK_SPACE},  // the button sinks inside its ring
    {53, Kind::KeyUp, SDLK_SPACE},    // and takes a new colour
    {55, Kind::Resize, 517, 497},     // odd sizes, which land between pixels at fractional scales
    {75, Kind::Motion, 377, 254},
    {76, Kind::Down, 377, 254},
    {80, Kind::Motion, 20, 20},        // dragged off while pressed
    {85, Kind::Up, 20, 20},            // the pointer in use: the ring goes
    {90, Kind::KeyDown, SDLK_RETURN},  // and comes back with the keyboard
    {92, Kind::FocusLost},             // the window's focus goes: ring and press go, no click
    {94, Kind::KeyUp, SDLK_RETURN},
    {96, Kind::FocusGained},  // the ring is back
    {100, Kind::DeviceReset},
    {115, Kind::Tick, 250},  // a stalled frame: everything moves a long way at once
    {130, Kind::Hide},
    {132, Kind::Show},  // back after a spell the clock goes on through
    {132, Kind::Tick, 3000},
    {145, Kind::Resize, 520, 500},
    {160, Kind::ScaleChange},
    {175, Kind::ScaleChange},
    {190, Kind::Motion, 370, 250},
    {191, Kind::Down, 370, 250},
    {192, Kind::Up, 370, 250},
};

// The sanitized build runs the same events in fewer frames.
#ifdef LUMIVANE_SANITIZED
constexpr int framesPerScale = 200;
#else
constexpr int framesPerScale = 400;
#endif

// The same pixel in both, alpha aside: a window's pixels need not keep it.
int differingPixels(const SDL_Surface* actual, cairo_surface_t* expected, uint32_t mask) {
    const int w = cairo_image_surface_get_width(expected), h = cairo_image_surface_get_height(expected);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        const auto* a =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(actual->pixels) + y * actual->pitch);
        const auto* e = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected) +
                                                          y * cairo_image_surface_get_stride(expected));
        for (int x = 0; x < w; ++x) {
            differing += (a[x] & mask) != (e[x] & mask);
        }
    }
    return differing;
}

// The frame, the expected one and their difference in the test output folder; the SDL surface holds one
// 32-bit word a pixel, as Cairo's ARGB32 does.
std::string writeImages(const SDL_Surface* actual, cairo_surface_t* expected, const std::string& name) {
    cairo_surface_t* out = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(actual->pixels), CAIRO_FORMAT_ARGB32, actual->w, actual->h, actual->pitch);
    const std::string written = writeFailureImages(name, out, expected);
    cairo_surface_destroy(out);
    return written;
}

// A desktop scaled as X11 and Windows scale one: larger windows, a pixel per window coordinate, so that the
// offscreen window really has the pixels the buffers have and what it shows can be read back.
struct Scale {
    const char* name;
    float scale;
    float next;  // the scale a scale change moves to, and back
};

// Printed as its name: GoogleTest would print the bytes of the struct, a pointer among them, and ctest's
// names for the rows, taken from that print, would change from one build to the next.
void PrintTo(const Scale& scale, std::ostream* out) {
    *out << scale.name;
}

int windowCoordinate(int sceneUnits, float scale) {
    return static_cast<int>(std::lround(sceneUnits * scale));
}

// SDL's software renderer, whose offscreen window takes every new size: the GL renderers' offscreen surface
// keeps the size it was made with, so what they show after a resize cannot be read back whole.
class DamageTest : public testing::TestWithParam<Scale> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        Faults::reset();
    }
    void TearDown() override { Faults::reset(); }
};

TEST_P(DamageTest, EveryDamageDrawnFrameIsTheWholeFrameAndSoIsWhatTheWindowShows) {
    const Scale param = GetParam();
    Faults::simulateDisplay(1.0f, param.scale);
    App app("Lumivane", 520, 500);
    ASSERT_TRUE(app.init());
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    float scale = param.scale;
    const auto window = [&](int sceneUnits) { return static_cast<float>(windowCoordinate(sceneUnits, scale)); };
    // The clock wraps round about frame 62, on its own.
    Peer::animationTime(app) = static_cast<float>(animationLoopSeconds - 1.0);

    std::unique_ptr<Canvas> whole;
    int compared = 0;
    for (int frame = 0; frame < framesPerScale; ++frame) {
        float deltaTime = 0.016f;
        for (const Event& e : script) {
            if (e.frame != frame) {
                continue;
            }
            switch (e.kind) {
            case Kind::Motion:
                pushMotion(window(e.a), window(e.b));
                break;
            case Kind::Down:
            case Kind::Up:
                pushButton(e.kind == Kind::Down, SDL_BUTTON_LEFT, window(e.a), window(e.b));
                break;
            case Kind::KeyDown:
            case Kind::KeyUp:
                pushKey(e.a, e.kind == Kind::KeyDown);
                break;
            case Kind::FocusLost:
                push(windowEvent(SDL_EVENT_WINDOW_FOCUS_LOST));
                break;
            case Kind::FocusGained:
                push(windowEvent(SDL_EVENT_WINDOW_FOCUS_GAINED));
                break;
            case Kind::Resize:
                // Through the window system, which resizes the window and reports it.
                ASSERT_TRUE(
                    SDL_SetWindowSize(Peer::window(app), windowCoordinate(e.a, scale), windowCoordinate(e.b, scale)));
                break;
            case Kind::DeviceReset: {
                SDL_Event reset{};
                reset.type = SDL_EVENT_RENDER_DEVICE_RESET;
                push(reset);
                break;
            }
            case Kind::Hide:
                push(windowEvent(SDL_EVENT_WINDOW_MINIMIZED));
                break;
            case Kind::Show:
                push(windowEvent(SDL_EVENT_WINDOW_RESTORED));
                break;
            case Kind::ScaleChange:
                scale = scale == param.scale ? param.next : param.scale;
                Faults::simulateDisplay(1.0f, scale);
                push(windowEvent(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED));
                break;
            case Kind::Tick:
                deltaTime = static_cast<float>(e.a) / 1000.0f;
                break;
            }
        }
        Peer::handleEvents(app);
        Peer::update(app, deltaTime);
        const int presentsBefore = Faults::presentCalls();
        Peer::render(app);
        if (Faults::presentCalls() == presentsBefore) {
            continue;  // hidden: nothing drawn, nothing to compare
        }

        const Renderer& presenter = *Peer::presenter(app);
        if (!whole || whole->width() != presenter.getWidth() || whole->height() != presenter.getHeight()) {
            whole = std::make_unique<Canvas>(presenter.getWidth(), presenter.getHeight());
        }
        drawFrame(whole->cr(), Peer::frame(app));
        cairo_surface_flush(whole->surface());
        const std::string at = std::string(param.name) + "-frame" + std::to_string(frame);
        const SDL_Surface* drawn = RendererTestPeer::sdlSurface(presenter);
        if (const int differing = differingPixels(drawn, whole->surface(), 0xffffffffu); differing > 0) {
            const std::string images = writeImages(drawn, whole->surface(), "damage-" + at + "-surface");
            FAIL() << "frame " << frame << " (clock " << Peer::animationTime(app) << " s): " << differing
                   << " pixels of the drawn surface differ from the whole frame; see " << images;
        }
        SDL_Surface* shown = SDL_RenderReadPixels(Peer::sdlRenderer(app), nullptr);
        ASSERT_NE(shown, nullptr) << SDL_GetError();
        // Compared as 32-bit words with red, green and blue where ARGB has them: the window's own format
        // mostly is one.
        if (shown->format != SDL_PIXELFORMAT_XRGB8888 && shown->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* converted = SDL_ConvertSurface(shown, SDL_PIXELFORMAT_ARGB8888);
            SDL_DestroySurface(shown);
            shown = converted;
            ASSERT_NE(shown, nullptr) << SDL_GetError();
        }
        const int differing = differingPixels(shown, whole->surface(), 0x00ffffffu);
        const std::string images =
            differing > 0 ? writeImages(shown, whole->surface(), "damage-" + at + "-window") : "";
        SDL_DestroySurface(shown);
        ASSERT_EQ(differing, 0) << "frame " << frame << ": pixels the window shows differ from the whole frame; see "
                                << images;
        ++compared;
    }
    EXPECT_GT(compared, framesPerScale - 10) << "frames drawn and compared";
    // Most frames went up in parts: the equality above is that of damage-drawn frames, not of whole ones.
    EXPECT_GT(Faults::partialUploads(), 0);
    EXPECT_LT(Faults::wholeUploads(), compared / 4);
}

INSTANTIATE_TEST_SUITE_P(Scales, DamageTest,
                         testing::Values(Scale{"1", 1.0f, 2.0f}, Scale{"1_25", 1.25f, 1.0f}, Scale{"1_5", 1.5f, 1.75f},
                                         Scale{"1_75", 1.75f, 1.25f}, Scale{"2", 2.0f, 1.5f}),
                         [](const testing::TestParamInfo<Scale>& info) { return std::string(info.param.name); });

}  // namespace
