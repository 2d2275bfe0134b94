// Pieces shared by the benchmarks: the frame sizes as benchmark arguments, the memory floor timed inside
// each benchmark's own loop and the counters every figure reports against it, and an SDL window with a
// renderer under SDL's offscreen video driver or on a headless Wayland compositor.
#pragma once

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Clock.h"
#include "drawing/Scene.h"

namespace bench {

struct FrameSize {
    int width;
    int height;
    size_t bytes() const { return static_cast<size_t>(width) * height * 4; }
};

// A sized benchmark runs at these sizes, its arguments (width, height); the pixel count is its complexity
// N, against which the library fits how the figure grows with the window.
inline constexpr FrameSize frameSizes[] = {{800, 600}, {1920, 1080}, {3840, 2160}};

inline FrameSize frameSize(benchmark::State& state) {
    const FrameSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    state.SetComplexityN(static_cast<benchmark::IterationCount>(size.width) * size.height);
    return size;
}

enum class Sizes { None, All, AllWithoutGrowthFit };

// Registers a figure: timed by the benchmark itself (manual time), in milliseconds; at the three frame
// sizes unless told otherwise, with the line time = c N fitted over them: c is the cost per pixel, and the
// fit's RMS how far the figure is from growing in proportion to the window. Google Benchmark 1.7 crashes
// fitting a benchmark whose every run ended with an error, so one expected to fail goes without the fit.
template <typename Body>
benchmark::internal::Benchmark* figure(const std::string& name, Body body, Sizes sizes = Sizes::All) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), body)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const FrameSize size : frameSizes) {
        b = sizes != Sizes::None ? b->Args({size.width, size.height}) : b;
    }
    return sizes == Sizes::All ? b->Complexity(benchmark::oN) : b;
}

// The names of the figures the summary (bench/Summary.cpp) sets against each other or judges.
namespace figures {
inline const std::string wholeFrame = "whole frame";
inline std::string button(const std::string& look) {
    return "button " + look;
}  // "idle", "hovered", ...
inline const std::string endFrame = "endFrame";            // + ", " and a render path's name
inline const std::string drawAndPresent = "draw+present";  // + ", " and a render path's name
inline const std::string startUp = "start-up to the first frame";
inline const std::string damage = "whole frames and damage";                 // + ", " and a render path's name
inline const std::string programPerFrame = "program at scale 2, 1920x1080";  // + ", " and a render path's name
inline const std::string withoutAGpu = "program without a GPU";  // "/2": 3840x2160 at scale 2; "/1": 800x600
inline const std::string unseen = "program unseen";              // + ", " and how the desktop hides it
inline const std::string uploadOffsets = "upload from rows at other offsets, software, 3840x2160";
// The same build with its accessibility bridge answering a connected AT-SPI client, against none reached.
inline const std::string accessibilityPerFrame = "program with a screen reader, 800x600";
inline const std::string accessibilityMinimised = "program minimised with a screen reader";
}  // namespace figures

// Every frame of a run is at a different moment of the animation, 16 ms apart, as in the program.
inline float animationTimeAt(int frame) {
    return static_cast<float>(std::fmod(frame * 0.016, animationLoopSeconds));
}

// A memset and a memcpy of one frame's bytes, run in every iteration right after the measured work, so
// that they meet the caches in the state the frame leaves them in. A tight loop of memcpy alone keeps a
// small frame in cache and makes the floor look lower than any real frame can reach.
class MemoryFloor {
public:
    explicit MemoryFloor(size_t bytes) : bytes_(bytes), source_(bytes, 1), target_(bytes) {}

    // `source` is the frame's own pixels when there are some, so the copy reads what the work just wrote.
    void measure(const void* source = nullptr) {
        auto start = Clock::now();
        std::memset(target_.data(), static_cast<int>(++fill_), bytes_);
        benchmark::ClobberMemory();
        memsetSeconds_ += secondsSince(start);
        start = Clock::now();
        std::memcpy(target_.data(), source ? source : source_.data(), bytes_);
        benchmark::ClobberMemory();
        memcpySeconds_ += secondsSince(start);
    }

    // The floor per iteration, and the work of `workSeconds` in all against it: `xcopy`, its ratio to the
    // in-loop memcpy, and `of16ms`, its share of the 16 ms frame period.
    void report(benchmark::State& state, double workSeconds) const {
        using benchmark::Counter;
        state.counters["memset_ms"] = Counter(memsetSeconds_ * 1e3, Counter::kAvgIterations);
        state.counters["memcpy_ms"] = Counter(memcpySeconds_ * 1e3, Counter::kAvgIterations);
        state.counters["xcopy"] = memcpySeconds_ > 0 ? workSeconds / memcpySeconds_ : 0;
        state.counters["of16ms"] = Counter(workSeconds / 0.016, Counter::kAvgIterations);
    }

private:
    size_t bytes_;
    std::vector<unsigned char> source_;
    std::vector<unsigned char> target_;
    unsigned fill_ = 0;
    double memsetSeconds_ = 0;
    double memcpySeconds_ = 0;
};

// Runs `work` once per iteration, timing it alone, then the memory floor.
template <typename Work>
void timedLoop(benchmark::State& state, MemoryFloor& floor, const void* source, Work&& work) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        total += seconds;
        floor.measure(source);
    }
    floor.report(state, total);
}

// Which SDL renderer, and under which video driver, a presenting benchmark runs.
struct RenderPath {
    const char* name;
    bool software;  // SDL's software renderer; otherwise SDL's own choice (GL through EGL here)
    bool wayland;   // on the benchmark's headless compositor; otherwise under the offscreen driver
};
inline constexpr RenderPath offscreenPaths[] = {{"software", true, false}, {"default", false, false}};
// SDL's Wayland driver has no plain window framebuffer, so there the software renderer's window is backed
// with GL.
inline constexpr RenderPath waylandPaths[] = {{"wayland software", true, true}, {"wayland default", false, true}};

// Whether main() started the headless compositor the Wayland figures run on.
bool waylandAvailable();
// Whether a window, its renderer and the presenter start on that path.
bool starts(RenderPath path);

// SDL started with one window and its renderer, all of one frame size.
class SdlWindow {
public:
    SdlWindow(FrameSize size, RenderPath path);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    // True when the window, its renderer and `presenter` (over that renderer) all started; otherwise the
    // benchmark is ended with an error, which makes `make bench` fail.
    template <typename Presenter>
    bool started(benchmark::State& state, Presenter& presenter) const {
        if (renderer_ != nullptr && presenter.init()) {
            return true;
        }
        state.SkipWithError(("no renderer: " + error_).c_str());
        return false;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string error_;
};

}  // namespace bench
