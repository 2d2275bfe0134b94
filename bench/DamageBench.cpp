// Drawing only what changed, against drawing everything: two presenters over two windows on the same
// render path, one drawing and uploading whole frames as the program did before damage, the other as the
// program does now, through the frames of the animation side by side in one loop. Each frame is timed in
// its three steps (drawing, upload, present) and in processor time of all threads, which on the GL path
// holds the work Mesa's llvmpipe does on threads of its own.
#include <cairo.h>

#include <ctime>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/DamageHandOff.h"
#include "drawing/Scene.h"
#include "harness/Peers.h"
#include "renderer/Renderer.h"

namespace {

using namespace bench;

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times of one way of making frames, summed over the run.
struct Steps {
    double draw = 0, upload = 0, present = 0, cpu = 0;
    double frame() const { return draw + upload + present; }
};

// Draws, uploads and presents one frame, adding each step's time and the processor time to `steps`; the
// share of the frame's pixels it uploads.
template <typename Damage>
double timedFrame(Renderer& renderer, const Frame& frame, Steps& steps, Damage damage) {
    const double cpuStart = processSeconds();
    auto start = Clock::now();
    damage(renderer);
    drawFrame(renderer.beginFrame(), frame);
    steps.draw += secondsSince(start);
    double uploaded = 1;
    if (!RendererTestPeer::drawsWhole(renderer)) {
        long pixels = 0;
        for (const SDL_Rect& r : RendererTestPeer::uploads(renderer)) {
            pixels += static_cast<long>(r.w) * r.h;
        }
        uploaded = static_cast<double>(pixels) / (static_cast<double>(renderer.getWidth()) * renderer.getHeight());
    }
    start = Clock::now();
    RendererTestPeer::upload(renderer);
    steps.upload += secondsSince(start);
    start = Clock::now();
    RendererTestPeer::present(renderer);
    steps.present += secondsSince(start);
    steps.cpu += processSeconds() - cpuStart;
    return uploaded;
}

// Arguments: the scene's size and the display scale in hundredths; the frame has that many more pixels.
void wholeAgainstDamage(benchmark::State& state, RenderPath path) {
    const FrameSize scene{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const double scale = static_cast<double>(state.range(2)) / 100;
    const FrameSize pixels{static_cast<int>(scene.width * scale), static_cast<int>(scene.height * scale)};
    {
        // Two windows on the same render path: whole frames in one, damage-drawn frames in the other.
        SdlWindow wholeWindow(pixels, path), damagedWindow(pixels, path);
        Renderer whole(wholeWindow.renderer(), pixels.width, pixels.height);
        Renderer damaged(damagedWindow.renderer(), pixels.width, pixels.height);
        if (wholeWindow.started(state, whole) && damagedWindow.started(state, damaged)) {
            CircleButton button;
            placeButton(button, scene.width, scene.height);
            DamageHandOff damage;
            Steps before, after;
            double uploadedShare = 0;
            MemoryFloor floor(pixels.bytes());
            // The first frame of each is whole, as after every start: it is left out.
            const Frame first{scene.width, scene.height, scale, animationTimeAt(0), button};
            Steps untimed;
            timedFrame(whole, first, untimed, [](Renderer& r) { r.damageAll(); });
            timedFrame(damaged, first, untimed, [&](Renderer& r) { damage.handTo(r, first); });
            int frame = 1;
            for (auto _ : state) {
                const Frame content{scene.width, scene.height, scale, animationTimeAt(frame), button};
                // A GL renderer works behind the calls, so which of the two goes first alternates.
                for (int k = 0; k < 2; ++k) {
                    if ((frame + k) % 2 == 0) {
                        timedFrame(whole, content, before, [](Renderer& r) { r.damageAll(); });
                        continue;
                    }
                    const double done = after.frame();
                    uploadedShare +=
                        timedFrame(damaged, content, after, [&](Renderer& r) { damage.handTo(r, content); });
                    state.SetIterationTime(after.frame() - done);
                }
                ++frame;
                floor.measure();
            }
            floor.report(state, after.frame());
            using benchmark::Counter;
            const auto perFrame = [](double seconds) { return Counter(seconds * 1e3, Counter::kAvgIterations); };
            const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
            state.counters["draw_ms"] = perFrame(after.draw);
            state.counters["upload_ms"] = perFrame(after.upload);
            state.counters["present_ms"] = perFrame(after.present);
            state.counters["cpu_ms"] = perFrame(after.cpu);
            state.counters["whole_draw_ms"] = perFrame(before.draw);
            state.counters["whole_upload_ms"] = perFrame(before.upload);
            state.counters["whole_present_ms"] = perFrame(before.present);
            state.counters["whole_ms"] = perFrame(before.frame());
            state.counters["whole_cpu_ms"] = perFrame(before.cpu);
            state.counters["x_draw"] = ratio(after.draw, before.draw);
            state.counters["x_upload"] = ratio(after.upload, before.upload);
            state.counters["x_present"] = ratio(after.present, before.present);
            state.counters["x_frame"] = ratio(after.frame(), before.frame());
            state.counters["x_cpu"] = ratio(after.cpu, before.cpu);
            state.counters["uploaded"] = Counter(uploadedShare, Counter::kAvgIterations);
        }
    }
}

}  // namespace

namespace bench {

void registerDamage() {
    for (const RenderPath path : offscreenPaths) {
        figure(
            figures::damage + ", " + path.name, [path](benchmark::State& state) { wholeAgainstDamage(state, path); },
            Sizes::None)
            ->Args({800, 600, 100})
            ->Args({800, 600, 200})
            ->Args({1920, 1080, 200});
    }
}

}  // namespace bench
