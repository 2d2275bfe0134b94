// Pieces shared by the benchmarks: the frame sizes, the memory floor timed inside each benchmark's own loop,
// and an SDL window with a renderer under SDL's offscreen video driver or on a headless Wayland compositor.
#pragma once

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/Scene.h"

namespace bench {

struct FrameSize {
    int width;
    int height;
    const char* name;
};

inline const std::vector<FrameSize>& frameSizes() {
    static const std::vector<FrameSize> sizes = {
        {800, 600, "800x600"}, {1920, 1080, "1920x1080"}, {3840, 2160, "3840x2160"}};
    return sizes;
}

// Every frame of a run is at a different moment of the animation, 16 ms apart, as in the program.
inline float animationTimeAt(int frame) {
    return static_cast<float>(std::fmod(frame * 0.016, animationLoopSeconds));
}

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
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

    // Reports both as milliseconds per iteration, next to the benchmark's own time.
    void report(benchmark::State& state) const {
        state.counters["memset_ms"] = benchmark::Counter(memsetSeconds_ * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["memcpy_ms"] = benchmark::Counter(memcpySeconds_ * 1e3, benchmark::Counter::kAvgIterations);
    }

private:
    size_t bytes_;
    std::vector<unsigned char> source_;
    std::vector<unsigned char> target_;
    unsigned fill_ = 0;
    double memsetSeconds_ = 0;
    double memcpySeconds_ = 0;
};

// Runs `work` once per iteration, timing it alone (the benchmark is registered with UseManualTime), then
// the memory floor.
template <typename Work>
void timedLoop(benchmark::State& state, MemoryFloor& floor, const void* source, Work&& work) {
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        state.SetIterationTime(secondsSince(start));
        floor.measure(source);
    }
    floor.report(state);
}

// Which SDL renderer, and under which video driver, a presenting benchmark runs.
enum class RenderPath {
    Default,          // SDL's own choice: GL through EGL under the offscreen driver
    Software,         // the software renderer writing straight into the window's framebuffer
    WaylandDefault,   // SDL's own choice under Wayland (GL through EGL), on the benchmark's headless compositor
    WaylandSoftware,  // the software renderer under Wayland, whose window framebuffer SDL backs with GL
};

inline const char* renderPathName(RenderPath path) {
    switch (path) {
    case RenderPath::Default:
        return "default";
    case RenderPath::Software:
        return "software";
    case RenderPath::WaylandDefault:
        return "wayland default";
    case RenderPath::WaylandSoftware:
        return "wayland software";
    }
    return "";
}

inline bool isWayland(RenderPath path) {
    return path == RenderPath::WaylandDefault || path == RenderPath::WaylandSoftware;
}

// Whether main() started the headless compositor the Wayland figures run on.
bool waylandAvailable();

// SDL started with one window and its renderer, all of one frame size.
class SdlWindow {
public:
    SdlWindow(int width, int height, RenderPath path);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    SDL_Renderer* renderer() const { return renderer_; }
    std::string error() const { return error_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string error_;
};

// The monotonic clock in nanoseconds, comparable between processes.
long long monotonicNs();

}  // namespace bench
