// The application's icon at every size, from the button's own drawing and colours.
#include "drawing/Icon.h"

#include <algorithm>

#include "drawing/Drawing.h"
#include "drawing/Scene.h"

namespace Drawing {

namespace {

// The outline's colour: a dark navy that a light title bar sets off and a dark one does not hide, since
// the light rim inside it shows there.
constexpr double outlineRgb[3] = {0.03, 0.06, 0.14};

void drawDetailedIcon(cairo_t* cr, double side) {
    const CircleButton resting;
    // The halo reaches 1.4 radii from the centre, which sets the design square's side.
    const double designSide = 2.0 * 1.4 * resting.radius;
    const double centre = designSide / 2;
    cairo_save(cr);
    cairo_scale(cr, side / designSide, side / designSide);
    drawCircleButton(cr, centre, centre, resting.radius, resting.r, resting.g, resting.b, false, false);
    // Just outside the button's white rim (2 units wide on the radius).
    cairo_set_source_rgba(cr, outlineRgb[0], outlineRgb[1], outlineRgb[2], 0.6);
    cairo_set_line_width(cr, 2);
    drawCircle(cr, centre, centre, resting.radius + 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// One pixel of outline, one of light rim, the button's body gradient inside; no label, halo or shadow.
void drawSmallIcon(cairo_t* cr, double side) {
    const CircleButton resting;
    const double centre = side / 2;
    const double body = centre - 1;

    cairo_set_source_rgba(cr, outlineRgb[0], outlineRgb[1], outlineRgb[2], 0.9);
    drawCircle(cr, centre, centre, centre);
    cairo_fill(cr);

    // The button's resting body: lit from up and to the left, its colour at the middle stop.
    cairo_pattern_t* grad =
        cairo_pattern_create_radial(centre - body * 0.3, centre - body * 0.3, 0, centre, centre, body * 1.2);
    cairo_pattern_add_color_stop_rgb(grad, 0.0, std::min(resting.r + 0.3, 1.0), std::min(resting.g + 0.3, 1.0),
                                     std::min(resting.b + 0.3, 1.0));
    cairo_pattern_add_color_stop_rgb(grad, 0.6, resting.r, resting.g, resting.b);
    cairo_pattern_add_color_stop_rgb(grad, 1.0, std::max(resting.r - 0.15, 0.0), std::max(resting.g - 0.15, 0.0),
                                     std::max(resting.b - 0.15, 0.0));
    cairo_set_source(cr, grad);
    drawCircle(cr, centre, centre, body);
    cairo_fill(cr);
    cairo_pattern_destroy(grad);

    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 1);
    drawCircle(cr, centre, centre, body - 0.5);
    cairo_stroke(cr);
}

}  // namespace

void drawAppIcon(cairo_t* cr, double side) {
    if (side >= iconDetailSide) {
        drawDetailedIcon(cr, side);
    } else {
        drawSmallIcon(cr, side);
    }
}

}  // namespace Drawing
