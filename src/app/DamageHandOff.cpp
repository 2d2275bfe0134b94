// The scene's damage, passed to the presenter as rectangles of pixels.
#include "app/DamageHandOff.h"

void DamageHandOff::handTo(Renderer& presenter, const Frame& frame) {
    rects_.clear();
    if (!scene_.next(frame, rects_)) {
        presenter.damageAll();
        return;
    }
    for (const PixelRect& r : rects_) {
        presenter.damage({r.x, r.y, r.w, r.h});
    }
}
