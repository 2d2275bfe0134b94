// The application's loop in its steady state: once one animation loop has filled the process's caches, a
// second whole loop creates no SDL or Cairo buffer and leaves the heap no larger. The measured loop is a
// whole one because a leak tied to one moment of the animation shows only when that moment comes again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/SteadyState.h"

namespace {

TEST(SteadyState, ASecondAnimationLoopCreatesNoBuffersAndKeepsNoMoreHeap) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // A small window: the size changes how many pixels a frame touches, not what it creates.
    App app("Lumivane", 160, 120);
    ASSERT_TRUE(app.init());
    const SteadyState run = runSteadyState(app, framesPerAnimationLoop);
    EXPECT_EQ(run.presented, run.frames);
    EXPECT_EQ(run.buffersCreated, 0);
    EXPECT_LE(run.heapGrowth(), 0) << "heap in use " << run.heapBefore << " -> " << run.heapAfter << " bytes";
}

}  // namespace
