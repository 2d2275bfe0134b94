// The scene's damage from one frame to the next, passed to the presenter as rectangles of pixels.
#include "app/DamageHandOff.h"

#include <utility>

#include "drawing/Damage.h"

namespace {

bool sameLook(const CircleButton& a, const CircleButton& b) {
    return a.x == b.x && a.y == b.y && a.radius == b.radius && a.r == b.r && a.g == b.g && a.b == b.b &&
           a.hovered == b.hovered && a.sunk() == b.sunk() && a.moreContrast == b.moreContrast &&
           a.focusRing == b.focusRing;
}

}  // namespace

void DamageHandOff::handTo(Renderer& presenter, const Frame& frame) {
    rects_.clear();
    if (!damageSinceLast(frame)) {
        presenter.damageAll();
        return;
    }
    for (const SDL_Rect& r : rects_) {
        presenter.damage(r);
    }
}

bool DamageHandOff::damageSinceLast(const Frame& frame) {
    const std::optional<Frame> last = std::exchange(last_, frame);
    // No frame drawn yet, another layout or density, or a clock that went back to the start of its loop: the
    // frame last drawn is no guide to this one.
    if (!last || last->width != frame.width || last->height != frame.height || last->scale != frame.scale ||
        frame.animationTime < last->animationTime) {
        return false;
    }
    const auto before = movingRegions(last->width, last->height, last->animationTime);
    const auto now = movingRegions(frame.width, frame.height, frame.animationTime);
    for (int part = 0; part < movingRegionCount; ++part) {
        rects_.push_back(toPixels(united(before[part], now[part]), frame.scale));
    }
    if (!sameLook(last->button, frame.button)) {
        rects_.push_back(toPixels(united(buttonRegion(last->button), buttonRegion(frame.button)), frame.scale));
    }
    layers_.clear();
    for (const Box& layer : wholeLayers(frame.width, frame.height, frame.animationTime, frame.button)) {
        layers_.push_back(toPixels(layer, frame.scale));
    }
    keepLayersWhole(rects_, layers_);
    return true;
}
