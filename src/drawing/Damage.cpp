// Where the scene paints: the boxes of its moving parts, the button and the layers a clip must hold whole.
#include "drawing/Damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Drawing::Point;
using Drawing::Segment;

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
Box textBox(const SceneLayout::Text& t) {
    const auto characters = static_cast<double>(std::strlen(t.text));
    return {t.x - t.size / 2, t.y - t.size - 1, t.x + t.size * characters + 1, t.y + t.size / 2 + 1};
}

Box box(const SceneLayout::Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

}  // namespace

std::array<Box, movingRegionCount> movingRegions(int width, int height, float time) {
    const Drawing::MovingParts parts = Drawing::movingParts(width, height, time);
    std::array<Box, movingRegionCount> regions;
    auto region = regions.begin();
    *region++ = circleBox(parts.discCentre.x, parts.discCentre.y, SceneLayout::outerDiscRadius);
    // A stroke reaches half its width either side of its line, so a box that much larger holds it, caps
    // included.
    for (const Segment& wave : parts.waves) {
        *region++ = around(wave, SceneLayout::waveLineWidth / 2);
    }
    for (int piece = 0; piece < curvePieces; ++piece) {
        *region++ = pieceBox(parts.curve, static_cast<double>(piece) / curvePieces,
                             static_cast<double>(piece + 1) / curvePieces, SceneLayout::curveLineWidth / 2);
    }
    return regions;
}

Box buttonRegion(const CircleButton& b) {
    using namespace SceneLayout;
    // The button's drawing: the face sinks when pressed (by the pointer or a key), the shadow sits below and
    // right of it, the halo reaches beyond the face, the rim's stroke half its width beyond it, and the
    // focus ring, which sinks with the face, focusRingReach beyond the radius.
    const double faceY = b.y + (b.sunk() ? buttonSink : 0.0);
    Box region =
        united(circleBox(b.x, b.y, b.radius * buttonHaloReach), circleBox(b.x, faceY, b.radius + buttonRimWidth / 2));
    if (!b.sunk()) {
        region = united(region, circleBox(b.x + buttonShadowX, b.y + buttonShadowY, b.radius));
    }
    if (b.focusRing) {
        region = united(region, circleBox(b.x, faceY, b.radius + focusRingReach));
    }
    return united(region, textBox({buttonLabel.text, b.x + buttonLabel.x, faceY + buttonLabel.y, buttonLabel.size}));
}

std::array<Box, wholeLayerCount> wholeLayers(int width, int height, float time, const CircleButton& button) {
    const Drawing::MovingParts parts = Drawing::movingParts(width, height, time);
    std::array<Box, wholeLayerCount> layers;
    auto layer = layers.begin();
    *layer++ = box(SceneLayout::panel);
    *layer++ = circleBox(parts.discCentre.x, parts.discCentre.y, SceneLayout::outerDiscRadius);
    *layer++ = box(SceneLayout::card(0, width));
    *layer++ = box(SceneLayout::card(1, width));
    for (const Segment& wave : parts.waves) {
        *layer++ = around(wave, SceneLayout::waveLineWidth / 2);
    }
    *layer++ = textBox(SceneLayout::heading(width));
    *layer++ = box(SceneLayout::footerPlate(height));
    *layer++ = textBox(SceneLayout::footer(height));
    *layer++ = buttonRegion(button);
    return layers;
}
