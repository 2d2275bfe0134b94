// Windows: the frames of other processes' visible top-level windows titled as this one, found with
// EnumWindows. With per-monitor DPI awareness their rectangles are in the same pixels as SDL's positions.
#include "platform/OtherInstances.h"

#include <windows.h>

#include <string>

namespace {

struct Search {
    HWND own;
    std::wstring title;
    std::vector<SDL_Point> corners;
};

BOOL CALLBACK collect(HWND window, LPARAM closure) {
    Search& search = *reinterpret_cast<Search*>(closure);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (window == search.own || process == GetCurrentProcessId() || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t title[256];
    const int length = GetWindowTextW(window, title, 256);
    RECT frame;
    if (std::wstring(title, length > 0 ? length : 0) == search.title && GetWindowRect(window, &frame)) {
        search.corners.push_back({static_cast<int>(frame.left), static_cast<int>(frame.top)});
    }
    return TRUE;
}

}  // namespace

std::vector<SDL_Point> otherInstanceFrameCorners(SDL_Window* window) {
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    Search search{
        static_cast<HWND>(SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr)), {}, {}};
    const char* title = SDL_GetWindowTitle(window);
    const int length = MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    search.title.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, title, -1, search.title.data(), length);
    search.title.resize(static_cast<size_t>(length - 1));
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.corners;
}
