// The one hand-off from the scene's damage to the presenter: before a frame begins, the presenter is told
// where that frame can differ from the frame last drawn (src/drawing/Damage.h), or that it is drawn whole.
#pragma once

#include <vector>

#include "drawing/Damage.h"
#include "drawing/Scene.h"
#include "renderer/Renderer.h"

class DamageHandOff {
public:
    // Tells `presenter` what `frame` damages, and remembers `frame` as drawn.
    void handTo(Renderer& presenter, const Frame& frame);

private:
    SceneDamage scene_;
    std::vector<PixelRect> rects_;  // this frame's, kept to reuse its memory
};
