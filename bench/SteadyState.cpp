// A long run of the application's own frame loop without a resize: counts the surfaces, textures, Cairo
// surfaces and contexts created after start-up, and the heap in use before and after. The sleep of the
// real loop is left out; the events, the clock, the drawing and the present are the program's own.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/App.h"
#include "support/Faults.h"
#include "support/Peers.h"

namespace {

// Bytes the C heap has handed out and not yet been given back, small blocks and mapped ones alike.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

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
    // The first frames fill the caches that live as long as the process (fonts, glyphs, SDL's own). One
    // whole loop of the animation (20π seconds at 16 ms a frame) shows every state the scene has, so
    // what follows must neither create buffers nor hold on to more memory.
    const long warmUp = static_cast<long>(animationLoopSeconds / 0.016) + 1;
    for (long i = 0; i < warmUp; ++i) {
        AppTestPeer::handleEvents(app);
        AppTestPeer::update(app, 0.016f);
        AppTestPeer::render(app);
    }
    const int createdBefore = Faults::buffersCreated();
    const int presentsBefore = Faults::presentCalls();
    const size_t heapBefore = heapInUse();
    for (long i = 0; i < frames; ++i) {
        AppTestPeer::handleEvents(app);
        AppTestPeer::update(app, 0.016f);
        AppTestPeer::render(app);
    }
    const int created = Faults::buffersCreated() - createdBefore;
    const int presented = Faults::presentCalls() - presentsBefore;
    const long long growth = static_cast<long long>(heapInUse()) - static_cast<long long>(heapBefore);

    std::printf(
        "steady state at %dx%d: %d frames presented after %ld warm-up frames; buffers created: %d; "
        "heap in use %zu -> %zu bytes (growth %lld)\n",
        width, height, presented, warmUp, created, heapBefore, heapInUse(), growth);
    return created == 0 && growth <= 0 && presented == frames ? 0 : 1;
}
