// The window's size and place at start-up: the usable area's arithmetic and the SDL calls that apply it.
#include "app/WindowPlacement.h"

#include <algorithm>

#include "platform/OtherInstances.h"

SDL_Point fittedSize(SDL_Point wanted, const SDL_Rect& usable, const FrameBorders& borders) {
    const int roomX = usable.w - borders.left - borders.right;
    const int roomY = usable.h - borders.top - borders.bottom;
    return {std::max(1, std::min(wanted.x, roomX)), std::max(1, std::min(wanted.y, roomY))};
}

namespace {

// The least move along one axis that keeps [start, start + length) inside [low, high), its start first.
int clampedStart(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

}  // namespace

SDL_Point placedCorner(SDL_Point wanted, SDL_Point frameSize, const SDL_Rect& usable,
                       const std::vector<SDL_Point>& takenCorners, int step) {
    SDL_Point corner{clampedStart(wanted.x, frameSize.x, usable.x, usable.x + usable.w),
                     clampedStart(wanted.y, frameSize.y, usable.y, usable.y + usable.h)};
    const auto taken = [&](SDL_Point p) {
        return std::any_of(takenCorners.begin(), takenCorners.end(),
                           [&](SDL_Point other) { return other.x == p.x && other.y == p.y; });
    };
    // One step per window in the way at most: more cannot all be in the way.
    for (size_t i = 0; i < takenCorners.size() && step > 0 && taken(corner); ++i) {
        corner.x += step;
        corner.y += step;
        if (corner.x + frameSize.x > usable.x + usable.w || corner.y + frameSize.y > usable.y + usable.h) {
            corner = {usable.x, usable.y};
        }
    }
    return corner;
}

void placeWindow(SDL_Window* window, SDL_Point minimum) {
    SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    if (display == 0) {
        display = SDL_GetPrimaryDisplay();
    }
    SDL_Rect usable;
    if (display == 0 || !SDL_GetDisplayUsableBounds(display, &usable)) {
        return;
    }
    // A window system that cannot say (Wayland, X11 before the window manager has framed it) draws none yet.
    FrameBorders borders;
    if (!SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right)) {
        borders = FrameBorders{};
    }

    // SDL makes the window as large as a new minimum at once: set only when it changes.
    const SDL_Point allowed = fittedSize(minimum, usable, borders);
    SDL_Point current{0, 0};
    if (SDL_GetWindowMinimumSize(window, &current.x, &current.y) &&
        (current.x != allowed.x || current.y != allowed.y)) {
        SDL_SetWindowMinimumSize(window, allowed.x, allowed.y);
    }

    SDL_Point size{0, 0};
    SDL_Point position{0, 0};
    if (!SDL_GetWindowSize(window, &size.x, &size.y) || !SDL_GetWindowPosition(window, &position.x, &position.y)) {
        return;
    }
    const SDL_Point fitted = fittedSize(size, usable, borders);
    bool changed = false;
    if (fitted.x != size.x || fitted.y != size.y) {
        changed = SDL_SetWindowSize(window, fitted.x, fitted.y);
    }

    // A shown window has been placed by its window manager, whose frame SDL's moves do not always account
    // for: from then on only its size is fitted.
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) == 0) {
        if (changed) {
            SDL_SyncWindow(window);
        }
        return;
    }
    const SDL_Point frameSize{fitted.x + borders.left + borders.right, fitted.y + borders.top + borders.bottom};
    const SDL_Point frameCorner{position.x - borders.left, position.y - borders.top};
    // One caption's height, the step by which desktops cascade windows.
    const SDL_Point placed =
        placedCorner(frameCorner, frameSize, usable, otherInstanceFrameCorners(window), borders.top);
    if (placed.x != frameCorner.x || placed.y != frameCorner.y) {
        changed = SDL_SetWindowPosition(window, placed.x + borders.left, placed.y + borders.top) || changed;
    }
    // The window system may apply a change later (X11 does): the frame loop starts from what it made of it.
    if (changed) {
        SDL_SyncWindow(window);
    }
}
