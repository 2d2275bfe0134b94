// How long the harness waits for what a window system or the program does. Its time-outs suit a real
// machine; LUMIVANE_TIMEOUT_SCALE (a factor from 1 to 20) stretches them all where everything runs slower,
// as under qemu-user, where the program, the X server and the compositor are all emulated. A check that
// never holds still fails, only later; one that holds is no slower.
#pragma once

#include <chrono>
#include <cstdlib>

inline double timeoutScale() {
    static const double scale = [] {
        const char* text = std::getenv("LUMIVANE_TIMEOUT_SCALE");
        const double value = text != nullptr ? std::strtod(text, nullptr) : 1.0;
        return value >= 1.0 && value <= 20.0 ? value : 1.0;
    }();
    return scale;
}

inline int patient(int milliseconds) {
    return static_cast<int>(milliseconds * timeoutScale());
}

inline std::chrono::milliseconds patient(std::chrono::milliseconds timeout) {
    return std::chrono::milliseconds(patient(static_cast<int>(timeout.count())));
}
