// The button body's colour at a point, worked out from its drawing rules: a two-circle radial gradient
// from a focus up and to the left of the face centre to the face's rim and beyond.
#pragma once

#include <algorithm>
#include <cmath>

#include "harness/Canvas.h"

// Cairo keeps every colour stop's channels within 0..1, so a hovered middle stop above 1 stops at 1.
inline Rgb clamped(Rgb c) {
    return {std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0)};
}

// Linear between stops, padded with the end stops outside [0, 1].
inline Rgb stopsAt(double t, const double (&offsets)[3], const Rgb (&colours)[3]) {
    t = std::clamp(t, 0.0, 1.0);
    const int i = t < offsets[1] ? 0 : 1;
    return mix(colours[i], colours[i + 1], (t - offsets[i]) / (offsets[i + 1] - offsets[i]));
}

// The body's colour at point (px, py) of a button centred at (cx, cy). The gradient's circles run from the
// focus (fx, fy), radius 0, to the face centre, radius 1.2 R; a point's parameter t is where it lies on the
// circle c(t) = focus + t (centre - focus) of radius 1.2 R t, the larger root of |p - c(t)| = 1.2 R t.
inline Rgb buttonBodyColour(double px, double py, double cx, double cy, double radius, Rgb colour, bool hovered,
                            bool pressed) {
    const double offsetY = pressed ? 2 : 0;
    const double brighten = hovered ? 0.15 : 0;
    const double fx = cx - radius * 0.3, fy = cy - radius * 0.3 + offsetY;
    const double dx = cx - fx, dy = cy + offsetY - fy, r1 = radius * 1.2;
    const double qx = px - fx, qy = py - fy;
    const double a = dx * dx + dy * dy - r1 * r1;  // negative: the focus lies inside the outer circle
    const double qd = qx * dx + qy * dy, qq = qx * qx + qy * qy;
    const double t = (qd - std::sqrt(qd * qd - a * qq)) / a;

    const double offsets[3] = {0, 0.6, 1};
    const Rgb colours[3] = {
        {std::min(colour.r + 0.3 + brighten, 1.0), std::min(colour.g + 0.3 + brighten, 1.0),
         std::min(colour.b + 0.3 + brighten, 1.0)},
        clamped({colour.r + brighten * 0.5, colour.g + brighten * 0.5, colour.b + brighten * 0.5}),
        {std::max(colour.r - 0.15, 0.0), std::max(colour.g - 0.15, 0.0), std::max(colour.b - 0.15, 0.0)},
    };
    return stopsAt(t, offsets, colours);
}
