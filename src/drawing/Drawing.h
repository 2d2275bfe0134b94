// Stateless drawing routines over a Cairo context: the small reusable primitives, the animated demo scene
// and the round button. Each call draws on the context it is given and keeps nothing.
#pragma once

#include <cairo.h>

#include "drawing/SceneLayout.h"

namespace Drawing {

// Painters: draw at once. They set the context's source, line width and font as they need and leave them so.

// Paints the whole surface with one opaque colour.
void clearBackground(cairo_t* cr, double r, double g, double b);
// Strokes one straight line with the current source.
void drawLine(cairo_t* cr, double x1, double y1, double x2, double y2, double lineWidth);
// Fills a rectangle with the fixed magenta-to-blue diagonal gradient, which stays the context's source.
void drawGradientRectangle(cairo_t* cr, double x, double y, double w, double h);
// Strokes a cubic curve from (x1, y1) to (x2, y2) with the current source and line width.
void drawBezierCurve(cairo_t* cr, double x1, double y1, double x2, double y2, double cx1, double cy1, double cx2,
                     double cy2);
// Shows one line of "Sans" text whose baseline starts at (x, y).
void drawText(cairo_t* cr, const char* text, double x, double y, double fontSize);

// Path builders: only add a closed sub-path; the caller fills or strokes it.

void drawCircle(cairo_t* cr, double cx, double cy, double radius);
void drawRoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double radius);

// Everything in a frame but the background and the button, as a function of the window size and the
// animation clock in seconds; the footer names a tap rather than Escape when `tapHint` is set.
void drawShapesDemo(cairo_t* cr, int width, int height, float time, bool tapHint = false);

// The scene's moving parts. drawShapesDemo draws them from these figures and the layout (drawing/SceneLayout.h),
// and the frame's damage (src/drawing/Damage.h) is worked out from the same ones, so the two cannot drift
// apart.

struct Point {
    double x;
    double y;
};

struct Segment {
    Point from;
    Point to;
};

// Where the moving parts are at `time` in a `width` x `height` scene.
struct MovingParts {
    Point discCentre;
    Point curve[4];  // start, first and second control point, end
    Segment waves[SceneLayout::waveLineCount];
};

MovingParts movingParts(int width, int height, float time);

// The glossy round button with its halo, shadow, highlight and label. With `moreContrast` (the user asked
// for more contrast) the face is one flat colour and the label on it white, or black where white would not
// reach a contrast of 4.5:1.
void drawCircleButton(cairo_t* cr, double cx, double cy, double radius, double r, double g, double b, bool hovered,
                      bool pressed, bool moreContrast = false);

// The keyboard focus ring around the button's face: a dark band on the rim's outer edge, then a bright one,
// so the ring stands out on dark ground, on the light cards and on the button's own halo alike. It follows
// the face when the button sinks. Afterwards the context's source is the bright band's colour.
void drawFocusRing(cairo_t* cr, double cx, double cy, double radius, bool pressed);

}  // namespace Drawing
