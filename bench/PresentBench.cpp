// The presenter over real SDL renderers under the offscreen video driver: the upload and present alone, a
// whole drawn and presented frame next to two designs a user might pick instead, a rebuild at a new size,
// and the upload from rows at other offsets from the texture's; and a whole drawn and presented frame on a
// headless Wayland compositor.
#include <cairo.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Bench.h"
#include "drawing/Scene.h"
#include "harness/Peers.h"
#include "renderer/Renderer.h"

namespace {

using namespace bench;

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The resting button where the program places it in a window of that size.
CircleButton placedButton(FrameSize size) {
    CircleButton button;
    placeButton(button, size.width, size.height);
    return button;
}

// Runs `body(state, size, sdlRenderer, presenter)` with a window of the benchmark's size on `path` and the
// presenter over it, once both have started.
template <typename Body>
void withPresenter(benchmark::State& state, RenderPath path, Body body) {
    const FrameSize size = frameSize(state);
    SdlWindow window(size, path);
    Renderer renderer(window.renderer(), size.width, size.height);
    if (window.started(state, renderer)) {
        body(size, window.renderer(), renderer);
    }
}

// Uploads and presents a frame that was drawn once.
void endFrameOnly(benchmark::State& state, RenderPath path) {
    withPresenter(state, path, [&](FrameSize size, SDL_Renderer*, Renderer& renderer) {
        drawFrame(renderer.beginFrame(), {size.width, size.height, 1.0, 0.0f, placedButton(size)});
        MemoryFloor floor(size.bytes());
        timedLoop(state, floor, nullptr, [&] {
            renderer.damageAll();
            renderer.endFrame();
        });
    });
}

// Lumivane's own path and the two designs a user might pick instead, each drawing the same frame and
// presenting it, timed one after the other in every iteration so that they share the machine's state:
// (a) a new Cairo image surface every frame, whose pixels are then copied into a texture;
// (b) Cairo drawing into the memory SDL_LockTexture hands out, wrapped anew every frame because that
//     pointer and pitch are only valid until the texture is unlocked.
// The benchmark's time is Lumivane's; the alternatives come as counters: a_ms and b_ms, a_x and b_x (each
// against Lumivane's path), and the minor page faults per frame of all three.
void designs(benchmark::State& state, FrameSize size, SDL_Renderer* sdl, Renderer& renderer) {
    auto texture = [&] {
        return SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    };
    SDL_Texture* textures[2] = {texture(), texture()};
    if (textures[0] == nullptr || textures[1] == nullptr) {
        state.SkipWithError(("no texture: " + std::string(SDL_GetError())).c_str());
        return;
    }
    const CircleButton button = placedButton(size);
    // Draws into a new Cairo surface over `pixels` (or its own memory) and destroys it again.
    auto drawInto = [&](unsigned char* pixels, int pitch, float t) {
        cairo_surface_t* surface =
            pixels ? cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, size.width, size.height, pitch)
                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
        cairo_t* cr = cairo_create(surface);
        drawFrame(cr, {size.width, size.height, 1.0, t, button});
        cairo_surface_flush(surface);
        if (pixels == nullptr) {
            SDL_UpdateTexture(textures[0], nullptr, cairo_image_surface_get_data(surface),
                              cairo_image_surface_get_stride(surface));
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    };
    auto present = [sdl](SDL_Texture* texture) {
        SDL_RenderClear(sdl);
        SDL_RenderTexture(sdl, texture, nullptr, nullptr);
        SDL_RenderPresent(sdl);
    };
    auto run = [&](int design, float t) {
        if (design == 0) {
            renderer.damageAll();
            drawFrame(renderer.beginFrame(), {size.width, size.height, 1.0, t, button});
            renderer.endFrame();
        } else if (design == 1) {
            drawInto(nullptr, 0, t);
            present(textures[0]);
        } else {
            void* pixels = nullptr;
            int pitch = 0;
            SDL_LockTexture(textures[1], nullptr, &pixels, &pitch);
            drawInto(static_cast<unsigned char*>(pixels), pitch, t);
            SDL_UnlockTexture(textures[1]);
            present(textures[1]);
        }
    };
    MemoryFloor floor(size.bytes());
    double seconds[3] = {0, 0, 0};
    long faults[3] = {0, 0, 0};
    int frame = 0;
    for (auto _ : state) {
        const float t = animationTimeAt(frame);
        // A GL renderer works behind the calls and makes the next upload wait for earlier drawing, so the
        // order rotates every iteration: each design goes first, second and third equally often.
        double own = 0;
        for (int k = 0; k < 3; ++k) {
            const int design = (frame + k) % 3;
            const long faultsBefore = minorPageFaults();
            const auto start = Clock::now();
            run(design, t);
            const double took = secondsSince(start);
            seconds[design] += took;
            own = design == 0 ? took : own;
            faults[design] += minorPageFaults() - faultsBefore;
        }
        ++frame;
        floor.measure();
        state.SetIterationTime(own);
    }
    floor.report(state, seconds[0]);
    using benchmark::Counter;
    state.counters["a_ms"] = Counter(seconds[1] * 1e3, Counter::kAvgIterations);
    state.counters["b_ms"] = Counter(seconds[2] * 1e3, Counter::kAvgIterations);
    state.counters["a_x"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
    state.counters["b_x"] = seconds[0] > 0 ? seconds[2] / seconds[0] : 0;
    // Page faults tell whether a design's memory is fresh from the kernel every frame.
    const char* faultCounters[3] = {"own_faults", "a_faults", "b_faults"};
    for (int design = 0; design < 3; ++design) {
        state.counters[faultCounters[design]] = Counter(static_cast<double>(faults[design]), Counter::kAvgIterations);
    }
    SDL_DestroyTexture(textures[0]);
    SDL_DestroyTexture(textures[1]);
}

// A whole frame drawn and presented through the presenter, alone: the Wayland figures.
void drawAndPresent(benchmark::State& state, RenderPath path) {
    withPresenter(state, path, [&](FrameSize size, SDL_Renderer*, Renderer& renderer) {
        const CircleButton button = placedButton(size);
        MemoryFloor floor(size.bytes());
        int frame = 0;
        timedLoop(state, floor, nullptr, [&] {
            renderer.damageAll();
            drawFrame(renderer.beginFrame(), {size.width, size.height, 1.0, animationTimeAt(frame++), button});
            renderer.endFrame();
        });
    });
}

// A rebuild of every buffer, alternating between the frame's size and one two pixels smaller each way.
void resizeRebuild(benchmark::State& state, RenderPath path) {
    withPresenter(state, path, [&](FrameSize size, SDL_Renderer*, Renderer& renderer) {
        MemoryFloor floor(size.bytes());
        bool smaller = false;
        timedLoop(state, floor, nullptr, [&] {
            smaller = !smaller;
            renderer.resize(size.width - (smaller ? 2 : 0), size.height - (smaller ? 2 : 0));
        });
    });
}

void alternatives(benchmark::State& state, RenderPath path) {
    withPresenter(state, path,
                  [&](FrameSize size, SDL_Renderer* sdl, Renderer& renderer) { designs(state, size, sdl, renderer); });
}

// The upload of a whole 3840x2160 frame on the software renderer, whose texture is an SDL surface in CPU
// memory: from the presenter's own surface, which SDL's allocator places as it places the texture's, and
// from a copy of it whose rows start 4, 16, 32 and 48 bytes further modulo 64 from the texture's rows
// (the same pitch, so every row keeps the offset), each timed in turn in every iteration. A copy from an
// unlucky offset can cost several times more with some processors and memcpy implementations. The
// benchmark's time is the presenter's own upload; off4_ms ... off48_ms and worst_x (the slowest offset
// against it) come as counters.
void uploadOffsets(benchmark::State& state) {
    constexpr FrameSize size{3840, 2160};
    SdlWindow window(size, offscreenPaths[0]);
    Renderer renderer(window.renderer(), size.width, size.height);
    if (!window.started(state, renderer)) {
        return;
    }
    drawFrame(renderer.beginFrame(), {size.width, size.height, 1.0, 0.0f, placedButton(size)});
    cairo_surface_flush(cairo_get_target(renderer.beginFrame()));
    SDL_Surface* own = RendererTestPeer::sdlSurface(renderer);
    SDL_Texture* texture = RendererTestPeer::texture(renderer);
    void* texturePixels = nullptr;
    int texturePitch = 0;
    if (!SDL_LockTexture(texture, nullptr, &texturePixels, &texturePitch)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_UnlockTexture(texture);
    const size_t bytes = static_cast<size_t>(own->pitch) * size.height;
    constexpr int offsets[] = {4, 16, 32, 48};
    std::vector<std::vector<unsigned char>> copies;
    std::vector<const unsigned char*> starts;
    for (const int offset : offsets) {
        copies.emplace_back(bytes + 128);
        const auto base = reinterpret_cast<uintptr_t>(copies.back().data());
        const uintptr_t wanted = (reinterpret_cast<uintptr_t>(texturePixels) + offset) % 64;
        unsigned char* start = copies.back().data() + (wanted + 64 - base % 64) % 64;
        std::memcpy(start, own->pixels, bytes);
        starts.push_back(start);
    }
    const auto upload = [&](const void* pixels) {
        const auto start = Clock::now();
        SDL_UpdateTexture(texture, nullptr, pixels, own->pitch);
        return secondsSince(start);
    };
    double ownTotal = 0;
    double offsetTotals[4] = {};
    for (auto _ : state) {
        const double seconds = upload(own->pixels);
        state.SetIterationTime(seconds);
        ownTotal += seconds;
        for (size_t i = 0; i < starts.size(); ++i) {
            offsetTotals[i] += upload(starts[i]);
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    double worst = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        state.counters["off" + std::to_string(offsets[i]) + "_ms"] = offsetTotals[i] / iterations * 1e3;
        worst = std::max(worst, offsetTotals[i]);
    }
    state.counters["worst_x"] = ownTotal > 0 ? worst / ownTotal : 0;
}

}  // namespace

namespace bench {

void registerPresenting() {
    using Body = void (*)(benchmark::State&, RenderPath);
    for (const RenderPath path : offscreenPaths) {
        const Sizes sizes = starts(path) ? Sizes::All : Sizes::AllWithoutGrowthFit;
        for (const auto& [name, body] : {std::pair<std::string, Body>{figures::endFrame, endFrameOnly},
                                         {figures::drawAndPresent, alternatives},
                                         {"resize rebuild", resizeRebuild}}) {
            const auto run = [body, path](benchmark::State& state) { body(state, path); };
            figure(name + ", " + path.name, run, sizes);
        }
    }
    figure(figures::uploadOffsets, uploadOffsets, Sizes::None);
    for (const RenderPath path : waylandPaths) {
        if (waylandAvailable()) {
            figure(
                figures::drawAndPresent + ", " + path.name,
                [path](benchmark::State& state) { drawAndPresent(state, path); },
                starts(path) ? Sizes::All : Sizes::AllWithoutGrowthFit);
        }
    }
}

}  // namespace bench
