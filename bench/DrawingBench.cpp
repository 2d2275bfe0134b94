// What each layer of a frame costs on its own and together, drawn into a Cairo image surface of the frame's
// size, next to a memset and a memcpy of the same bytes; and the whole frame on a high-density display,
// twice the pixels per scene unit, against the same scene at 1x timed in the same loop.
#include <cairo.h>

#include <string>

#include "Bench.h"
#include "drawing/Drawing.h"
#include "drawing/Scene.h"
#include "drawing/SceneLayout.h"
#include "harness/Canvas.h"

namespace {

using namespace bench;

// Times `draw(cr, size, button, t)` into a canvas of the benchmark's frame size.
template <typename Draw>
void drawing(benchmark::State& state, Draw draw) {
    const FrameSize size = frameSize(state);
    // Painted once, so the first iteration draws over a whole frame.
    Canvas canvas(size.width, size.height);
    Drawing::clearBackground(canvas.cr(), SceneLayout::background.r, SceneLayout::background.g,
                             SceneLayout::background.b);
    CircleButton button;
    placeButton(button, size.width, size.height);
    MemoryFloor floor(size.bytes());
    int frame = 0;
    timedLoop(state, floor, cairo_image_surface_get_data(canvas.surface()), [&] {
        draw(canvas.cr(), size, button, animationTimeAt(frame++));
        cairo_surface_flush(canvas.surface());
    });
}

// The whole frame of a `width` x `height` scene drawn at scale 2, the benchmark's time; the same frame at
// scale 1, alternating with it in every iteration, gives the counter x1x, the ratio of the two.
void scaledFrame(benchmark::State& state) {
    const FrameSize scene{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const FrameSize pixels{scene.width * 2, scene.height * 2};
    Canvas scaled(pixels.width, pixels.height), single(scene.width, scene.height);
    Drawing::clearBackground(scaled.cr(), SceneLayout::background.r, SceneLayout::background.g,
                             SceneLayout::background.b);
    Drawing::clearBackground(single.cr(), SceneLayout::background.r, SceneLayout::background.g,
                             SceneLayout::background.b);
    CircleButton button;
    placeButton(button, scene.width, scene.height);
    MemoryFloor floor(pixels.bytes());
    double scaledSeconds = 0, singleSeconds = 0;
    int frame = 0;
    for (auto _ : state) {
        const float t = animationTimeAt(frame++);
        auto start = Clock::now();
        drawFrame(scaled.cr(), {scene.width, scene.height, 2.0, t, button});
        cairo_surface_flush(scaled.surface());
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        scaledSeconds += seconds;
        floor.measure(cairo_image_surface_get_data(scaled.surface()));
        start = Clock::now();
        drawFrame(single.cr(), {scene.width, scene.height, 1.0, t, button});
        cairo_surface_flush(single.surface());
        singleSeconds += secondsSince(start);
    }
    floor.report(state, scaledSeconds);
    state.counters["x1x"] = singleSeconds > 0 ? scaledSeconds / singleSeconds : 0;
}

struct ButtonState {
    const char* name;
    bool hovered;
    bool pressed;
};

}  // namespace

namespace bench {

void registerDrawing() {
    figure("background clear", [](benchmark::State& state) {
        drawing(state, [](cairo_t* cr, FrameSize, const CircleButton&, float) {
            Drawing::clearBackground(cr, SceneLayout::background.r, SceneLayout::background.g,
                                     SceneLayout::background.b);
        });
    });
    figure("scene", [](benchmark::State& state) {
        drawing(state, [](cairo_t* cr, FrameSize size, const CircleButton&, float t) {
            Drawing::drawShapesDemo(cr, size.width, size.height, t);
        });
    });
    for (const ButtonState look : {ButtonState{"idle", false, false}, ButtonState{"hovered", true, false},
                                   ButtonState{"pressed", false, true}, ButtonState{"pressed+hovered", true, true}}) {
        figure(figures::button(look.name), [look](benchmark::State& state) {
            drawing(state, [look](cairo_t* cr, FrameSize, const CircleButton& b, float) {
                Drawing::drawCircleButton(cr, b.x, b.y, b.radius, b.r, b.g, b.b, look.hovered, look.pressed);
            });
        });
    }
    figure(figures::wholeFrame, [](benchmark::State& state) {
        drawing(state, [](cairo_t* cr, FrameSize size, const CircleButton& b, float t) {
            drawFrame(cr, {size.width, size.height, 1.0, t, b});
        });
    });
    // Arguments: the scene's size; the frame has twice as many pixels each way.
    figure("whole frame at scale 2", scaledFrame, Sizes::None)->Args({800, 600})->Args({1920, 1080});
}

}  // namespace bench
