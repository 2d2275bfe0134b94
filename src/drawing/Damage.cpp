// The scene's damage: the boxes its moving parts and the button paint, and the frame-to-frame rule.
#include "drawing/Damage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Drawing::Point;
using Drawing::Segment;

// Cairo's antialiasing reaches only the pixels a shape touches, so the shape's box rounded outwards holds
// them all; but Cairo flattens curves to within a tenth of a pixel, and the box is scaled in floating point.
// One more pixel on every side covers both.
constexpr int antialiasingMargin = 1;

Box around(Point p, double halfWidth) {
    return {p.x - halfWidth, p.y - halfWidth, p.x + halfWidth, p.y + halfWidth};
}

Box around(const Segment& s, double halfWidth) {
    return united(around(s.from, halfWidth), around(s.to, halfWidth));
}

Point along(const Point& from, const Point& to, double t) {
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

// A point of the cubic curve and the curve's derivative there.
struct CurvePoint {
    Point at;
    Point tangent;
};

CurvePoint onCurve(const Point (&c)[4], double t) {
    // De Casteljau: the point, and the derivative as 3 times the difference of the last two interpolations.
    const Point a = along(c[0], c[1], t), b = along(c[1], c[2], t), d = along(c[2], c[3], t);
    const Point e = along(a, b, t), f = along(b, d, t);
    return {along(e, f, t), {3 * (f.x - e.x), 3 * (f.y - e.y)}};
}

// The box of the curve's piece from t0 to t1 with its stroke: a piece of a cubic is the cubic whose control
// points are its ends and a third of the piece along the tangent at each end, and a cubic lies within the
// hull of its control points.
Box pieceBox(const Point (&c)[4], double t0, double t1, double halfWidth) {
    const CurvePoint start = onCurve(c, t0), end = onCurve(c, t1);
    const double third = (t1 - t0) / 3;
    const Point inner0{start.at.x + start.tangent.x * third, start.at.y + start.tangent.y * third};
    const Point inner1{end.at.x - end.tangent.x * third, end.at.y - end.tangent.y * third};
    return united(united(around(start.at, halfWidth), around(inner0, halfWidth)),
                  united(around(inner1, halfWidth), around(end.at, halfWidth)));
}

Box circleBox(double cx, double cy, double radius) {
    return {cx - radius, cy - radius, cx + radius, cy + radius};
}

// Where one line of text may ink from its baseline origin and size: no glyph of a Latin sans face is wider
// than an em, rises more than an em above the baseline or reaches half an em below it.
Box textBox(double x, double y, double size, int characters) {
    return {x - size / 2, y - size - 1, x + size * characters + 1, y + size / 2 + 1};
}

// A rectangle x0 <= x < x1, y0 <= y < y1 of pixels, and whether it holds a layer that must stay whole.
struct Span {
    int x0, y0, x1, y1;
    bool holdsLayer;
};

bool overlap(const Span& a, const PixelRect& b) {
    return a.x0 < b.x + b.w && b.x < a.x1 && a.y0 < b.y + b.h && b.y < a.y1;
}

// Whether the two overlap or share an edge or a corner.
bool meet(const Span& a, const Span& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

bool sameLook(const CircleButton& a, const CircleButton& b) {
    return a.x == b.x && a.y == b.y && a.radius == b.radius && a.r == b.r && a.g == b.g && a.b == b.b &&
           a.hovered == b.hovered && a.pressed == b.pressed && a.moreContrast == b.moreContrast;
}

}  // namespace

Box united(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::array<Box, movingRegionCount> movingRegions(int width, int height, float time) {
    const Drawing::MovingParts parts = Drawing::movingParts(width, height, time);
    std::array<Box, movingRegionCount> regions;
    auto region = regions.begin();
    *region++ = circleBox(parts.discCentre.x, parts.discCentre.y, Drawing::outerDiscRadius);
    // A stroke reaches half its width either side of its line, so a box that much larger holds it, caps
    // included.
    for (const Segment& wave : parts.waves) {
        *region++ = around(wave, Drawing::waveLineWidth / 2);
    }
    for (int piece = 0; piece < curvePieces; ++piece) {
        *region++ = pieceBox(parts.curve, static_cast<double>(piece) / curvePieces,
                             static_cast<double>(piece + 1) / curvePieces, Drawing::curveLineWidth / 2);
    }
    return regions;
}

Box buttonRegion(const CircleButton& b) {
    // The same offsets as the button's drawing: the face sinks two units when pressed, the shadow sits two
    // right and four down, the halo reaches 1.4 radii, the rim's stroke one unit beyond the face.
    const double faceY = b.y + (b.pressed ? 2.0 : 0.0);
    Box region = united(circleBox(b.x, b.y, b.radius * 1.4), circleBox(b.x, faceY, b.radius + 1));
    if (!b.pressed) {
        region = united(region, circleBox(b.x + 2, b.y + 4, b.radius));
    }
    return united(region, textBox(b.x - 24, faceY + 5, 16, 6));
}

std::array<Box, wholeLayerCount> wholeLayers(int width, int height, float time, const CircleButton& button) {
    const Drawing::MovingParts parts = Drawing::movingParts(width, height, time);
    std::array<Box, wholeLayerCount> layers;
    auto layer = layers.begin();
    // The fixed layout of the scene's drawing (src/drawing/Drawing.cpp).
    *layer++ = {50, 50, 250, 200};
    *layer++ = circleBox(parts.discCentre.x, parts.discCentre.y, Drawing::outerDiscRadius);
    *layer++ = {width - 250.0, 50, width - 50.0, 150};
    *layer++ = {width - 250.0, 170, width - 50.0, 270};
    for (const Segment& wave : parts.waves) {
        *layer++ = around(wave, Drawing::waveLineWidth / 2);
    }
    *layer++ = textBox(width / 2.0 - 180, 30, 24, 13);
    *layer++ = {10, height - 40.0, 130, height - 10.0};
    *layer++ = textBox(20, height - 18, 12, 17);
    *layer++ = buttonRegion(button);
    return layers;
}

PixelRect toPixels(const Box& region, double scale) {
    const int x0 = static_cast<int>(std::floor(region.x0 * scale)) - antialiasingMargin;
    const int y0 = static_cast<int>(std::floor(region.y0 * scale)) - antialiasingMargin;
    const int x1 = static_cast<int>(std::ceil(region.x1 * scale)) + antialiasingMargin;
    const int y1 = static_cast<int>(std::ceil(region.y1 * scale)) + antialiasingMargin;
    return {x0, y0, x1 - x0, y1 - y0};
}

void keepLayersWhole(std::vector<PixelRect>& rects, const std::vector<PixelRect>& layers) {
    std::vector<Span> spans;
    spans.reserve(rects.size());
    for (const PixelRect& r : rects) {
        spans.push_back({r.x, r.y, r.x + r.w, r.y + r.h, false});
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (Span& s : spans) {
            for (const PixelRect& layer : layers) {
                if (!overlap(s, layer)) {
                    continue;
                }
                const Span grown{std::min(s.x0, layer.x), std::min(s.y0, layer.y), std::max(s.x1, layer.x + layer.w),
                                 std::max(s.y1, layer.y + layer.h), true};
                changed = changed || grown.x0 != s.x0 || grown.y0 != s.y0 || grown.x1 != s.x1 || grown.y1 != s.y1;
                s = grown;
            }
        }
        for (size_t i = 0; i < spans.size(); ++i) {
            for (size_t j = i + 1; j < spans.size();) {
                Span& a = spans[i];
                const Span& b = spans[j];
                if ((a.holdsLayer || b.holdsLayer) && meet(a, b)) {
                    a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1), true};
                    spans.erase(spans.begin() + static_cast<long>(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
        }
    }
    rects.clear();
    for (const Span& s : spans) {
        rects.push_back({s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0});
    }
}

bool SceneDamage::next(const Frame& frame, std::vector<PixelRect>& rects) {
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
        rects.push_back(toPixels(united(before[part], now[part]), frame.scale));
    }
    if (!sameLook(last->button, frame.button)) {
        rects.push_back(toPixels(united(buttonRegion(last->button), buttonRegion(frame.button)), frame.scale));
    }
    layers_.clear();
    for (const Box& layer : wholeLayers(frame.width, frame.height, frame.animationTime, frame.button)) {
        layers_.push_back(toPixels(layer, frame.scale));
    }
    keepLayersWhole(rects, layers_);
    return true;
}
