// What each layer of a frame costs on its own and together, drawn into a Cairo image surface of the frame's
// size, next to a memset and a memcpy of the same bytes.
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <string>

#include "Bench.h"
#include "drawing/Scene.h"
#include "drawing/Drawing.h"

namespace {

using namespace bench;

struct ButtonState {
    const char* name;
    bool hovered;
    bool pressed;
};

constexpr ButtonState buttonStates[] = {
    {"idle", false, false}, {"hovered", true, false}, {"pressed", false, true}, {"pressed+hovered", true, true}};

// A Cairo image surface of the frame's size, painted once so the first iteration draws over a full frame.
class Frame {
public:
    explicit Frame(const FrameSize& size)
        : size_(size),
          surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height)),
          cr_(cairo_create(surface_)),
          floor_(static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * size.height) {
        Drawing::clearBackground(cr_, 0.1, 0.1, 0.15);
        placeButton(button_, size.width, size.height);
    }
    ~Frame() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    template <typename Draw>
    void run(benchmark::State& state, Draw&& draw) {
        int frame = 0;
        timedLoop(state, floor_, cairo_image_surface_get_data(surface_), [&] {
            draw(cr_, animationTimeAt(frame++));
            cairo_surface_flush(surface_);
        });
    }

    const FrameSize& size() const { return size_; }
    CircleButton& button() { return button_; }

private:
    FrameSize size_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    MemoryFloor floor_;
    CircleButton button_;
};

void registerDrawingBenchmarks() {
    for (const FrameSize& size : frameSizes()) {
        auto add = [&](const std::string& figure, auto draw) {
            benchmark::RegisterBenchmark((figure + "/" + size.name).c_str(),
                                         [size, draw](benchmark::State& state) {
                                             Frame frame(size);
                                             frame.run(state, [&](cairo_t* cr, float t) { draw(frame, cr, t); });
                                         })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        add("background clear", [](Frame&, cairo_t* cr, float) { Drawing::clearBackground(cr, 0.1, 0.1, 0.15); });
        add("scene",
            [](Frame& f, cairo_t* cr, float t) { Drawing::drawShapesDemo(cr, f.size().width, f.size().height, t); });
        for (const ButtonState& state : buttonStates) {
            add(std::string("button ") + state.name, [state](Frame& f, cairo_t* cr, float) {
                const CircleButton& b = f.button();
                Drawing::drawCircleButton(cr, b.x, b.y, b.radius, b.r, b.g, b.b, state.hovered, state.pressed);
            });
        }
        add("whole frame",
            [](Frame& f, cairo_t* cr, float t) { drawFrame(cr, f.size().width, f.size().height, t, f.button()); });
    }
}

}  // namespace

namespace bench {
void registerDrawing() {
    registerDrawingBenchmarks();
}
}  // namespace bench
