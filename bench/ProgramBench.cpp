// The real program as a user runs it, measured from outside: on an X server of the benchmark's own at
// display scale 2 (Xft.dpi 192), its window made 3840x2160 pixels (a 1920x1080 scene), the processor time
// per presented frame of all its threads, from /proc, with the frames counted by the present counter
// (PresentCounter.cpp) loaded into it. (That a minimised window costs next to nothing is the end-to-end
// test Minimised.AMinimisedWindowWaitsForTheWindowSystemAndARestoredOneAnimatesAgain.) Without a GPU, the
// renderer the program picks against SDL's OpenGL renderer on llvmpipe, in turn; and its share of a core in
// each state where the desktop hides it: covered whole, on another workspace, in sway's scratchpad. When the
// environment variable LUMIVANE_BASELINE_PROGRAM names another build of the program (one from before a
// change), that one runs in turn with this build's, round by round, and the counters set the two side by
// side. The accessibility figures run this build twice in turn on a private session bus with at-spi2-core
// and a real AT-SPI client, once with the bridge turned off (NO_AT_BRIDGE=1) and once with the client
// connected to it and listening for the button's events, as a screen reader would be: the session bus
// alone changes what SDL itself does, so both runs have it.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Bench.h"
#include "harness/Process.h"
#include "harness/ScreenCover.h"
#include "harness/SessionBus.h"
#include "harness/WaylandSession.h"
#include "harness/XSession.h"

namespace {

using namespace bench;

struct Measured {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    uint64_t frames = 0;
};

uint64_t presentsCounted(const std::string& file) {
    uint64_t count = 0;
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        if (pread(fd, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) {
            count = 0;
        }
        close(fd);
    }
    return count;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

// What is done to the program's window before it is measured (minimise it, cover it, ...); true once done.
using WindowStep = std::function<bool(const std::string& window)>;

// Runs `program` in the session with the present counter loaded; once its window is up (at the given size),
// `before` has been done to it when given, and a second has passed, measures it for `seconds`, then ends it.
std::optional<Measured> measure(const WindowSystem& x, const std::string& program,
                                ChildProcess::Environment environment, int width, int height, const WindowStep& before,
                                double seconds) {
    char file[] = "/tmp/lumivane-presents-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0) {
        return std::nullopt;
    }
    close(fd);
    const ChildProcess::Environment session = x.programEnvironment();
    environment.insert(environment.begin(), session.begin(), session.end());
    environment.push_back({"LD_PRELOAD", LUMIVANE_PRESENT_COUNTER});
    environment.push_back({"LUMIVANE_PRESENT_COUNT_FILE", file});
    std::optional<Measured> result;
    {
        ChildProcess child(program, environment);
        const std::string window = child.running() ? x.findWindow(child.pid()) : "";
        int w = 0, h = 0;
        bool ready = !window.empty();
        if (ready && width > 0) {
            x.resize(window, width, height);
            ready = waitFor([&] { return x.size(window, w, h) && w == width && h == height; });
        }
        if (ready && before) {
            ready = before(window);
        }
        if (ready) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double cpu = child.cpuSeconds();
            const uint64_t frames = presentsCounted(file);
            const auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            result = Measured{child.cpuSeconds() - cpu, secondsSince(start), presentsCounted(file) - frames};
        }
        child.stop(10000);
    }
    unlink(file);
    return result;
}

// This build's program and, when given, the baseline's, in turn for a few rounds: each one's totals.
struct Pair {
    Measured own;
    Measured baseline;
    bool withBaseline = false;
    bool failed = false;
};

Pair inTurn(const XSession& x, const ChildProcess::Environment& environment, int width, int height, int rounds,
            double seconds) {
    const char* baseline = getenv("LUMIVANE_BASELINE_PROGRAM");
    Pair pair;
    pair.withBaseline = baseline != nullptr && *baseline != '\0';
    const auto add = [&](Measured& total, const char* program) {
        const std::optional<Measured> m = measure(x, program, environment, width, height, nullptr, seconds);
        pair.failed = pair.failed || !m;
        if (m) {
            total.cpuSeconds += m->cpuSeconds;
            total.wallSeconds += m->wallSeconds;
            total.frames += m->frames;
        }
    };
    for (int round = 0; round < rounds && !pair.failed; ++round) {
        if (!pair.withBaseline) {
            add(pair.own, LUMIVANE_EXECUTABLE);
            continue;
        }
        // Which goes first alternates, so that neither always meets the machine as the other left it.
        const bool ownFirst = round % 2 == 0;
        add(ownFirst ? pair.own : pair.baseline, ownFirst ? LUMIVANE_EXECUTABLE : baseline);
        add(ownFirst ? pair.baseline : pair.own, ownFirst ? baseline : LUMIVANE_EXECUTABLE);
    }
    return pair;
}

double shareOfACore(const Measured& m) {
    return m.wallSeconds > 0 ? m.cpuSeconds / m.wallSeconds : 0;
}

double perFrameMs(const Measured& m) {
    return m.frames > 0 ? m.cpuSeconds / static_cast<double>(m.frames) * 1e3 : 0;
}

// Processor time per presented frame at display scale 2, a 1920x1080 scene.
void perFrame(benchmark::State& state, RenderPath path) {
    XSession x(XSession::Options{.xftDpi = 192, .screenWidth = 3840, .screenHeight = 2160});
    if (!x.started()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    ChildProcess::Environment environment;
    if (path.software) {
        environment = {{"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
    }
    for (auto _ : state) {
        const Pair pair = inTurn(x, environment, 3840, 2160, 3, 2.0);
        if (pair.failed || pair.own.frames == 0) {
            state.SkipWithError("the program did not run its window at 3840x2160");
            return;
        }
        state.SetIterationTime(perFrameMs(pair.own) / 1e3);
        state.counters["cpu_ms"] = perFrameMs(pair.own);
        state.counters["fps"] = static_cast<double>(pair.own.frames) / pair.own.wallSeconds;
        if (pair.withBaseline) {
            state.counters["baseline_cpu_ms"] = perFrameMs(pair.baseline);
            state.counters["baseline_fps"] = static_cast<double>(pair.baseline.frames) / pair.baseline.wallSeconds;
            state.counters["x_cpu"] =
                perFrameMs(pair.baseline) > 0 ? perFrameMs(pair.own) / perFrameMs(pair.baseline) : 0;
        }
    }
}

// Without a GPU: the renderer the program picks on Mesa's llvmpipe (SDL's software renderer) against SDL's
// OpenGL renderer there, named in SDL_RENDER_DRIVER, in turn for three rounds of two seconds, each round
// starting with the other. Density 2 is a 3840x2160 window at display scale 2 (a 1920x1080 scene);
// density 1 the 800x600 window the program opens.
void withoutAGpu(benchmark::State& state) {
    const bool dense = state.range(0) == 2;
    XSession x(dense ? XSession::Options{.xftDpi = 192, .screenWidth = 3840, .screenHeight = 2160}
                     : XSession::Options{});
    if (!x.started()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const ChildProcess::Environment picked = {{"SDL_RENDER_DRIVER", ChildProcess::unset},
                                              {"SDL_FRAMEBUFFER_ACCELERATION", ChildProcess::unset}};
    const ChildProcess::Environment gl = {{"SDL_RENDER_DRIVER", "opengl"},
                                          {"SDL_FRAMEBUFFER_ACCELERATION", ChildProcess::unset}};
    const int width = dense ? 3840 : 0;
    const int height = dense ? 2160 : 0;
    for (auto _ : state) {
        Measured own;
        Measured onGl;
        for (int round = 0; round < 3; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool ownTurn = (turn == 0) == (round % 2 == 0);
                const std::optional<Measured> m =
                    measure(x, LUMIVANE_EXECUTABLE, ownTurn ? picked : gl, width, height, nullptr, 2.0);
                if (!m || m->frames == 0) {
                    state.SkipWithError("the program did not run its window");
                    return;
                }
                Measured& total = ownTurn ? own : onGl;
                total.cpuSeconds += m->cpuSeconds;
                total.wallSeconds += m->wallSeconds;
                total.frames += m->frames;
            }
        }
        state.SetIterationTime(perFrameMs(own) / 1e3);
        state.counters["cpu_ms"] = perFrameMs(own);
        state.counters["fps"] = static_cast<double>(own.frames) / own.wallSeconds;
        state.counters["gl_cpu_ms"] = perFrameMs(onGl);
        state.counters["gl_fps"] = static_cast<double>(onGl.frames) / onGl.wallSeconds;
        state.counters["x_gl"] = perFrameMs(onGl) > 0 ? perFrameMs(own) / perFrameMs(onGl) : 0;
        state.counters["share"] = shareOfACore(own);
        state.counters["gl_share"] = shareOfACore(onGl);
    }
}

// The desktops and the ways they hide a window that the program's unseen figures try.
enum class Hidden {
    CoveredUnderOpenbox,
    CoveredWithoutWindowManager,
    OtherWorkspaceUnderI3,
    OtherWorkspaceUnderSway,
    ScratchpadUnderSway
};

// The program's share of a core for 3 s while the desktop hides its 800x600 window, and the frames it
// presented meanwhile.
void unseen(benchmark::State& state, Hidden hidden) {
    std::unique_ptr<WindowSystem> session;
    switch (hidden) {
    case Hidden::CoveredUnderOpenbox:
        session = std::make_unique<XSession>(XSession::WindowManager::Openbox);
        break;
    case Hidden::CoveredWithoutWindowManager:
        session = std::make_unique<XSession>();
        break;
    case Hidden::OtherWorkspaceUnderI3:
        session = std::make_unique<XSession>(XSession::WindowManager::I3);
        break;
    case Hidden::OtherWorkspaceUnderSway:
    case Hidden::ScratchpadUnderSway:
        session = std::make_unique<WaylandSession>();
        break;
    }
    if (!session->started()) {
        state.SkipWithError((session->name() + " did not start").c_str());
        return;
    }
    ScreenCover cover;
    const WindowStep hide = [&](const std::string& window) {
        switch (hidden) {
        case Hidden::CoveredUnderOpenbox:
        case Hidden::CoveredWithoutWindowManager: {
            const auto& x = static_cast<const XSession&>(*session);
            setenv("XAUTHORITY", x.authority().c_str(), 1);
            return cover.show(x.display());
        }
        case Hidden::OtherWorkspaceUnderI3:
            return static_cast<const XSession&>(*session).i3Command("workspace 2");
        case Hidden::OtherWorkspaceUnderSway:
            return static_cast<const WaylandSession&>(*session).run("swaymsg workspace 2");
        case Hidden::ScratchpadUnderSway:
            return static_cast<const WaylandSession&>(*session).run("swaymsg '[con_id=" + window +
                                                                    "] move scratchpad'");
        }
        return false;
    };
    for (auto _ : state) {
        const std::optional<Measured> m = measure(*session, LUMIVANE_EXECUTABLE, {}, 0, 0, hide, 3.0);
        cover.hide();
        if (!m) {
            state.SkipWithError("the program's window could not be hidden");
            return;
        }
        state.SetIterationTime(m->cpuSeconds);
        state.counters["share"] = shareOfACore(*m);
        state.counters["frames"] = static_cast<double>(m->frames);
    }
}

// A private session bus, on which D-Bus activation starts at-spi2-core's bus and registry, and an AT-SPI
// client (tests/AccessibilityClient.py) that waits for the program, connects and listens.
class ScreenReader {
public:
    bool started() const { return !bus_.address().empty(); }
    // The program's environment on this bus.
    ChildProcess::Environment environment() const { return bus_.programEnvironment(); }
    // A client for the next program, which it finds once that program's window is up.
    void startClient() {
        client_.reset();
        client_ = std::make_unique<ChildProcess>(
            "/usr/bin/python3",
            ChildProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                                      {"AT_SPI_BUS_ADDRESS", ChildProcess::unset},
                                      {"XDG_RUNTIME_DIR", bus_.folder()},
                                      {"DISPLAY", ChildProcess::unset}},
            std::vector<std::string>{LUMIVANE_ACCESSIBILITY_CLIENT, "60", "listen"}, ChildProcess::Output::OutputOnly);
    }
    // Whether the client found the program and listens to it.
    bool listening() {
        for (std::string line = client_ ? client_->readLine(1000) : ""; !line.empty(); line = client_->readLine(1000)) {
            if (line == "listening") {
                return true;
            }
        }
        return false;
    }

private:
    PrivateSessionBus bus_;
    std::unique_ptr<ChildProcess> client_;  // ends before the bus it listens on
};

// This build with its bridge turned off and with a screen reader connected, on the same session bus, in turn
// for a few rounds.
struct AccessibilityPair {
    Measured absent;
    Measured withReader;
    bool failed = false;
};

AccessibilityPair withAndWithoutReader(const XSession& x, bool minimised, int rounds, double seconds) {
    AccessibilityPair pair;
    ScreenReader reader;
    if (!reader.started()) {
        pair.failed = true;
        return pair;
    }
    const auto add = [&](Measured& total, const std::optional<Measured>& m) {
        pair.failed = pair.failed || !m;
        if (m) {
            total.cpuSeconds += m->cpuSeconds;
            total.wallSeconds += m->wallSeconds;
            total.frames += m->frames;
        }
    };
    ChildProcess::Environment absent = reader.environment();
    absent.push_back({"NO_AT_BRIDGE", "1"});
    // Minimised through the window manager, until it marks the window hidden.
    WindowStep minimise;
    if (minimised) {
        minimise = [&x](const std::string& window) {
            x.run("xdotool windowminimize " + window);
            return waitFor([&] { return x.run("xprop -id " + window + " _NET_WM_STATE | grep -q HIDDEN"); });
        };
    }
    for (int round = 0; round < rounds && !pair.failed; ++round) {
        const bool absentFirst = round % 2 == 0;
        for (int turn = 0; turn < 2 && !pair.failed; ++turn) {
            if ((turn == 0) == absentFirst) {
                reader.startClient();
                add(pair.absent, measure(x, LUMIVANE_EXECUTABLE, absent, 0, 0, minimise, seconds));
                // The client must not have found a program whose bridge is off.
                pair.failed = pair.failed || reader.listening();
            } else {
                reader.startClient();
                add(pair.withReader, measure(x, LUMIVANE_EXECUTABLE, reader.environment(), 0, 0, minimise, seconds));
                // The client said it listened before the program ended; otherwise the figure is not one.
                pair.failed = pair.failed || !reader.listening();
            }
        }
    }
    return pair;
}

// Processor time per presented frame at 800x600, the bridge answering a client against the bridge off.
void accessibilityPerFrame(benchmark::State& state) {
    XSession x;
    if (!x.started()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state) {
        const AccessibilityPair pair = withAndWithoutReader(x, false, 8, 3.0);
        if (pair.failed || pair.withReader.frames == 0 || pair.absent.frames == 0) {
            state.SkipWithError("the program, the session bus or the AT-SPI client did not run");
            return;
        }
        state.SetIterationTime(perFrameMs(pair.withReader) / 1e3);
        state.counters["cpu_ms"] = perFrameMs(pair.withReader);
        state.counters["absent_cpu_ms"] = perFrameMs(pair.absent);
        state.counters["x_cpu"] = perFrameMs(pair.withReader) / perFrameMs(pair.absent);
    }
}

// The share of a core while minimised under openbox, with a screen reader connected: the idle wait wakes to
// answer it.
void accessibilityMinimised(benchmark::State& state) {
    XSession x(XSession::WindowManager::Openbox);
    if (!x.started()) {
        state.SkipWithError("Xvfb with openbox did not start");
        return;
    }
    for (auto _ : state) {
        const AccessibilityPair pair = withAndWithoutReader(x, true, 1, 3.0);
        if (pair.failed) {
            state.SkipWithError("the program's window could not be minimised, or the AT-SPI client did not run");
            return;
        }
        state.SetIterationTime(pair.withReader.cpuSeconds);
        state.counters["share"] = shareOfACore(pair.withReader);
        state.counters["absent_share"] = shareOfACore(pair.absent);
        state.counters["frames"] = static_cast<double>(pair.withReader.frames);
    }
}

}  // namespace

namespace bench {

void registerProgram() {
    for (const RenderPath path : offscreenPaths) {
        figure(
            figures::programPerFrame + ", " + path.name, [path](benchmark::State& state) { perFrame(state, path); },
            Sizes::None)
            ->Iterations(1)
            ->Repetitions(1);
    }
    figure(figures::withoutAGpu, withoutAGpu, Sizes::None)->Arg(2)->Arg(1)->Iterations(1)->Repetitions(1);
    for (const auto& [name, hidden] : {std::pair<const char*, Hidden>{"covered, openbox", Hidden::CoveredUnderOpenbox},
                                       {"covered, no window manager", Hidden::CoveredWithoutWindowManager},
                                       {"another workspace, i3", Hidden::OtherWorkspaceUnderI3},
                                       {"another workspace, sway", Hidden::OtherWorkspaceUnderSway},
                                       {"scratchpad, sway", Hidden::ScratchpadUnderSway}}) {
        figure(
            figures::unseen + ", " + name, [hidden](benchmark::State& state) { unseen(state, hidden); }, Sizes::None)
            ->Iterations(1)
            ->Repetitions(1);
    }
    figure(figures::accessibilityPerFrame, accessibilityPerFrame, Sizes::None)->Iterations(1)->Repetitions(1);
    figure(figures::accessibilityMinimised, accessibilityMinimised, Sizes::None)->Iterations(1)->Repetitions(1);
}

}  // namespace bench
