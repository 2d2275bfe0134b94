// Prints the primary screen's size and its work area's as a Windows program is told them, "WxH WxH", for the
// Wine runs: right after Wine's server starts, its display devices and desktop may not be set up yet, and a
// program asking then is told of a stand-in 1024x768 screen, to which the program would fit its window. The
// runs wait until this says the X screen's own size for both.
#include <windows.h>

#include <cstdio>

int main() {
    // Pixels, not scaled by the desktop's DPI setting: the X screen's size whatever LogPixels says.
    SetProcessDPIAware();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    const POINT origin{0, 0};
    if (!GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        std::printf("no monitor\n");
        return 1;
    }
    std::printf("%dx%d %ldx%ld\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top);
    return 0;
}
