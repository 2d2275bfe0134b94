// The one hand-off from the scene's damage to the presenter, and the rule from one frame to the next: a
// frame's damage is where the scene's moving parts were in the frame last drawn united with where they are
// now, plus the button's bounds when anything about it changed, rounded outwards to pixels at the display
// scale and grown until every layer they touch is whole (src/drawing/Damage.h says where the scene paints,
// src/renderer/Renderer.h does the rounding and the growing). Whenever the frame last drawn says nothing
// about this one (there is none, the size or scale changed, the clock wrapped round) the whole frame is
// damaged. The presenter clips the drawing to the rectangles and uploads them.
#pragma once

#include <optional>
#include <vector>

#include "drawing/Scene.h"
#include "renderer/Renderer.h"

class DamageHandOff {
public:
    // Tells `presenter` where `frame` can differ from the frame last handed on, and remembers `frame`.
    void handTo(Renderer& presenter, const Frame& frame);

private:
    // Appends to rects_ where `frame` can differ from last_; false when it must be drawn whole.
    bool damageSinceLast(const Frame& frame);

    std::optional<Frame> last_;
    std::vector<SDL_Rect> rects_;  // this frame's, kept to reuse their memory
    std::vector<SDL_Rect> layers_;
};
