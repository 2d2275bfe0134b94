// Takes the README's screenshots: the real program in a private X server or headless Wayland compositor,
// the same sessions the end-to-end tests run it in, pictured a moment after its window appears;
// `wayland-scale2` pictures it on a Wayland output at scale 2, drawn at full density.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "harness/WaylandSession.h"
#include "harness/XSession.h"

int main(int argc, char** argv) {
    const std::string system = argc == 3 ? argv[1] : "";
    std::unique_ptr<WindowSystem> session;
    if (system == "x11") {
        session = std::make_unique<XSession>();
    } else if (system == "wayland") {
        session = std::make_unique<WaylandSession>();
    } else if (system == "wayland-scale2") {
        session = std::make_unique<WaylandSession>(WaylandSession::Options{.outputScale = 2});
    } else {
        std::fprintf(stderr, "usage: lumivane-window-picture x11|wayland|wayland-scale2 OUTPUT.png\n");
        return 2;
    }
    if (!session->started()) {
        std::fprintf(stderr, "lumivane-window-picture: the %s session did not start\n", argv[1]);
        return 1;
    }
    ProgramWindow window(*session);
    if (!window.found()) {
        std::fprintf(stderr, "lumivane-window-picture: no Lumivane window appeared under %s\n", argv[1]);
        return 1;
    }
    // Let the animation move away from its first frame.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto shot = window.screenshot();
    window.process().stop();
    if (!shot->valid() || !shot->writePng(argv[2])) {
        std::fprintf(stderr, "lumivane-window-picture: could not picture the window into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
