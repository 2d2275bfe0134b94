// The long steady-state run of `make bench`: the application's own loop (harness/SteadyState.h) for
// FRAMES frames after one animation loop of warm-up, at WIDTH x HEIGHT. Prints the counts in one line, and
// exits 1 when a buffer was created or the heap grew.
#include "harness/SteadyState.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    const int width = argc > 2 ? std::atoi(argv[2]) : 800;
    const int height = argc > 3 ? std::atoi(argv[3]) : 600;
    if (frames < 1 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: lumivane-steady-state [FRAMES [WIDTH HEIGHT]]\n");
        return 2;
    }
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    App app("Lumivane", width, height);
    if (!app.init()) {
        return 1;
    }
    const SteadyState run = runSteadyState(app, frames);
    std::printf("%d frames presented after %ld warm-up frames; buffers created: %d; heap in use %zu -> %zu bytes\n",
                run.presented, run.warmUpFrames, run.buffersCreated, run.heapBefore, run.heapAfter);
    return run.held() ? 0 : 1;
}
