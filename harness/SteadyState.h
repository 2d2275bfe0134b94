// The application's own frame loop run on after a warm-up, counting the buffers it creates and the heap it
// keeps: the steady-state test (one animation loop) and the benchmarks' long run both measure with this.
// Events, clock, drawing and present are the program's own; only the loop's sleep is left out.
#pragma once

#include <malloc.h>

#include <cstddef>

#include "app/App.h"
#include "drawing/Scene.h"
#include "harness/Faults.h"
#include "harness/Peers.h"

// One whole loop of the animation at 16 ms a frame, which shows every state the scene has.
inline const long framesPerAnimationLoop = static_cast<long>(animationLoopSeconds / 0.016) + 1;

struct SteadyState {
    long warmUpFrames = 0;
    long frames = 0;
    int presented = 0;
    int buffersCreated = 0;
    size_t heapBefore = 0;
    size_t heapAfter = 0;

    long long heapGrowth() const { return static_cast<long long>(heapAfter) - static_cast<long long>(heapBefore); }
    bool held() const { return presented == frames && buffersCreated == 0 && heapGrowth() <= 0; }
};

// Bytes the C heap has handed out and not yet been given back, small blocks and mapped ones alike. The
// sanitizers' allocator keeps books of its own that this does not see.
inline size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Runs one animation loop as warm-up, so the caches that live as long as the process (fonts, glyphs, SDL's
// own) are full, then `frames` more, which must neither create buffers nor keep more memory.
inline SteadyState runSteadyState(App& app, long frames) {
    auto runFrames = [&app](long count) {
        for (long i = 0; i < count; ++i) {
            AppTestPeer::handleEvents(app);
            AppTestPeer::update(app, 0.016f);
            AppTestPeer::render(app);
        }
    };
    SteadyState result;
    result.warmUpFrames = framesPerAnimationLoop;
    result.frames = frames;
    runFrames(result.warmUpFrames);
    const int createdBefore = Faults::buffersCreated();
    const int presentsBefore = Faults::presentCalls();
    result.heapBefore = heapInUse();
    runFrames(frames);
    result.heapAfter = heapInUse();
    result.buffersCreated = Faults::buffersCreated() - createdBefore;
    result.presented = Faults::presentCalls() - presentsBefore;
    return result;
}
