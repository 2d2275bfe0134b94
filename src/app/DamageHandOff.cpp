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
        last->offsetX != frame.offsetX || last->offsetY != frame.offsetY || last->tapHint != frame.tapHint ||
        frame.animationTime < last->animationTime) {
        return false;
    }
    // The scene's boxes in scene units, as pixels where the scene is drawn: its offsets are whole pixels.
    const auto pixels = [&](const Box& box) {
        SDL_Rect r = toPixels(box, frame.scale);
        r.x += static_cast<int>(frame.offsetX);
        r.y += static_cast<int>(frame.offsetY);
        return r;
    };
    const auto before = movingRegions(last->width, last->height, last->animationTime);
    const auto now = movingRegions(frame.width, frame.height, frame.animationTime);
    for (int part = 0; part < movingRegionCount; ++part) {
        rects_.push_back(pixels(united(before[part], now[part])));
    }
    if (!sameLook(last->button, frame.button)) {
        rects_.push_back(pixels(united(buttonRegion(last->button), buttonRegion(frame.button))));
    }
    layers_.clear();
    for (const Box& layer : wholeLayers(frame.width, frame.height, frame.animationTime, frame.button)) {
        layers_.push_back(pixels(layer));
    }
    keepLayersWhole(rects_, layers_);
    return true;
}
