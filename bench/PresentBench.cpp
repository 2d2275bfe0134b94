// The presenter over real SDL renderers under the offscreen video driver: the upload and present alone, a
// whole drawn and presented frame next to two designs a user might pick instead, and a rebuild at a new
// size; and a whole drawn and presented frame on a headless Wayland compositor.
#include <cairo.h>
#include <sys/resource.h>

#include <cmath>
#include <numbers>
#include <string>

#include "Bench.h"
#include "drawing/Scene.h"
#include "renderer/Renderer.h"

namespace {

using namespace bench;

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// True when the window, its SDL renderer and the presenter all started; otherwise the benchmark is skipped.
bool started(benchmark::State& state, const SdlWindow& window, Renderer& renderer) {
    if (window.ok() && renderer.init()) {
        return true;
    }
    state.SkipWithError(("no renderer: " + window.error()).c_str());
    return false;
}

// The resting button where the program places it in a window of that size.
CircleButton placedButton(const FrameSize& size) {
    CircleButton button;
    placeButton(button, size.width, size.height);
    return button;
}

size_t frameBytes(const FrameSize& size) {
    return static_cast<size_t>(size.width) * size.height * 4;
}

// Uploads and presents a frame that was drawn once.
void endFrameOnly(benchmark::State& state, FrameSize size, RenderPath path) {
    SdlWindow window(size.width, size.height, path);
    Renderer renderer(window.renderer(), size.width, size.height);
    if (!started(state, window, renderer)) {
        return;
    }
    const CircleButton button = placedButton(size);
    drawFrame(renderer.beginFrame(), size.width, size.height, 0.0f, button);
    MemoryFloor floor(frameBytes(size));
    timedLoop(state, floor, nullptr, [&] { renderer.endFrame(); });
}

// Lumivane's own path and the two designs a user might pick instead, each drawing the same frame and
// presenting it, timed one after the other in every iteration so that they share the machine's state:
// (a) a new Cairo image surface every frame, whose pixels are then copied into a texture;
// (b) Cairo drawing into the memory SDL_LockTexture hands out, wrapped anew every frame because that
//     pointer and pitch are only valid until the texture is unlocked.
// The benchmark's time is Lumivane's; the alternatives are reported as counters.
void designs(benchmark::State& state, FrameSize size, RenderPath path) {
    SdlWindow window(size.width, size.height, path);
    SDL_Renderer* sdl = window.renderer();
    Renderer renderer(sdl, size.width, size.height);
    if (!started(state, window, renderer)) {
        return;
    }
    SDL_Texture* textureA =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    SDL_Texture* textureB =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    if (textureA == nullptr || textureB == nullptr) {
        state.SkipWithError(("no texture: " + std::string(SDL_GetError())).c_str());
        return;
    }
    auto present = [sdl](SDL_Texture* texture) {
        SDL_RenderClear(sdl);
        SDL_RenderTexture(sdl, texture, nullptr, nullptr);
        SDL_RenderPresent(sdl);
    };
    const CircleButton button = placedButton(size);
    MemoryFloor floor(frameBytes(size));
    auto own = [&](float t) {
        drawFrame(renderer.beginFrame(), size.width, size.height, t, button);
        renderer.endFrame();
    };
    auto newSurface = [&](float t) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
        cairo_t* cr = cairo_create(surface);
        drawFrame(cr, size.width, size.height, t, button);
        cairo_surface_flush(surface);
        SDL_UpdateTexture(textureA, nullptr, cairo_image_surface_get_data(surface),
                          cairo_image_surface_get_stride(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        present(textureA);
    };
    auto lockedTexture = [&](float t) {
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(textureB, nullptr, &pixels, &pitch);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, size.width, size.height, pitch);
        cairo_t* cr = cairo_create(surface);
        drawFrame(cr, size.width, size.height, t, button);
        cairo_surface_flush(surface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        SDL_UnlockTexture(textureB);
        present(textureB);
    };
    double seconds[3] = {0, 0, 0};
    long faults[3] = {0, 0, 0};
    double ownSoFar = 0;
    int frame = 0;
    for (auto _ : state) {
        const float t = animationTimeAt(frame);
        // A GL renderer works behind the calls and makes the next upload wait for earlier drawing, so the
        // order rotates every iteration: each design goes first, second and third equally often.
        for (int k = 0; k < 3; ++k) {
            const int design = (frame + k) % 3;
            const long faultsBefore = minorPageFaults();
            const auto start = Clock::now();
            if (design == 0) {
                own(t);
            } else if (design == 1) {
                newSurface(t);
            } else {
                lockedTexture(t);
            }
            seconds[design] += secondsSince(start);
            faults[design] += minorPageFaults() - faultsBefore;
        }
        ++frame;
        floor.measure();
        state.SetIterationTime(seconds[0] - ownSoFar);
        ownSoFar = seconds[0];
    }
    floor.report(state);
    state.counters["a_ms"] = benchmark::Counter(seconds[1] * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["b_ms"] = benchmark::Counter(seconds[2] * 1e3, benchmark::Counter::kAvgIterations);
    // Page faults tell whether a design's memory is fresh from the kernel every frame.
    const char* faultCounters[3] = {"own_faults", "a_faults", "b_faults"};
    for (int design = 0; design < 3; ++design) {
        state.counters[faultCounters[design]] =
            benchmark::Counter(static_cast<double>(faults[design]), benchmark::Counter::kAvgIterations);
    }
    SDL_DestroyTexture(textureA);
    SDL_DestroyTexture(textureB);
}

// A whole frame drawn and presented through the presenter, alone: the Wayland figures.
void drawAndPresent(benchmark::State& state, FrameSize size, RenderPath path) {
    SdlWindow window(size.width, size.height, path);
    Renderer renderer(window.renderer(), size.width, size.height);
    if (!started(state, window, renderer)) {
        return;
    }
    const CircleButton button = placedButton(size);
    MemoryFloor floor(frameBytes(size));
    int frame = 0;
    timedLoop(state, floor, nullptr, [&] {
        drawFrame(renderer.beginFrame(), size.width, size.height, animationTimeAt(frame++), button);
        renderer.endFrame();
    });
}

// A rebuild of every buffer, alternating between the frame's size and one two pixels smaller each way.
void resizeRebuild(benchmark::State& state, FrameSize size, RenderPath path) {
    SdlWindow window(size.width, size.height, path);
    Renderer renderer(window.renderer(), size.width, size.height);
    if (!started(state, window, renderer)) {
        return;
    }
    MemoryFloor floor(frameBytes(size));
    bool smaller = false;
    timedLoop(state, floor, nullptr, [&] {
        smaller = !smaller;
        renderer.resize(size.width - (smaller ? 2 : 0), size.height - (smaller ? 2 : 0));
    });
}

}  // namespace

namespace bench {

void registerPresenting() {
    using Body = void (*)(benchmark::State&, FrameSize, RenderPath);
    const struct {
        const char* figure;
        Body body;
    } figures[] = {
        {"endFrame", endFrameOnly},
        {"draw+present", designs},
        {"resize rebuild", resizeRebuild},
    };
    for (const FrameSize& size : frameSizes()) {
        for (const RenderPath path : {RenderPath::Software, RenderPath::Default}) {
            for (const auto& f : figures) {
                const std::string name = std::string(f.figure) + ", " + renderPathName(path) + "/" + size.name;
                benchmark::RegisterBenchmark(
                    name.c_str(), [body = f.body, size, path](benchmark::State& state) { body(state, size, path); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
        if (!waylandAvailable()) {
            continue;
        }
        for (const RenderPath path : {RenderPath::WaylandSoftware, RenderPath::WaylandDefault}) {
            const std::string name = std::string("draw+present, ") + renderPathName(path) + "/" + size.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [size, path](benchmark::State& state) { drawAndPresent(state, size, path); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace bench
