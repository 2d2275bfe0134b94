// The drawing routines: Cairo primitives, the demo scene and the button, all plain functions of their
// arguments. None of them saves or restores the context, so each sets the source it paints with.
#include "drawing/Drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Drawing {

namespace {

constexpr double pi = std::numbers::pi;

// The relative luminance of an sRGB colour, and the contrast ratio between two (WCAG 2's definitions).
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double luminance(double r, double g, double b) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
double contrast(double luminanceA, double luminanceB) {
    return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}
// What text needs against its background to be read by most people with low vision.
constexpr double readableContrast = 4.5;

}  // namespace

void clearBackground(cairo_t* cr, double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
}

void drawCircle(cairo_t* cr, double cx, double cy, double radius) {
    // A new sub-path keeps the arc from being joined to whatever point the path ended at.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * pi);
    cairo_close_path(cr);
}

void drawRoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double radius) {
    constexpr double degrees = pi / 180.0;
    cairo_new_sub_path(cr);
    // Clockwise from the top-right corner; Cairo joins consecutive arcs with the straight sides.
    cairo_arc(cr, x + w - radius, y + radius, radius, -90 * degrees, 0 * degrees);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0 * degrees, 90 * degrees);
    cairo_arc(cr, x + radius, y + h - radius, radius, 90 * degrees, 180 * degrees);
    cairo_arc(cr, x + radius, y + radius, radius, 180 * degrees, 270 * degrees);
    cairo_close_path(cr);
}

void drawLine(cairo_t* cr, double x1, double y1, double x2, double y2, double lineWidth) {
    cairo_set_line_width(cr, lineWidth);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void drawGradientRectangle(cairo_t* cr, double x, double y, double w, double h) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x, y, x + w, y + h);
    for (int i = 0; i < 3; ++i) {
        const SceneLayout::Colour& stop = SceneLayout::panelStops[i];
        cairo_pattern_add_color_stop_rgb(gradient, SceneLayout::panelStopOffsets[i], stop.r, stop.g, stop.b);
    }
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // The context keeps its own reference: the gradient stays the source until the caller sets another.
    cairo_pattern_destroy(gradient);
}

void drawBezierCurve(cairo_t* cr, double x1, double y1, double x2, double y2, double cx1, double cy1, double cx2,
                     double cy2) {
    cairo_move_to(cr, x1, y1);
    cairo_curve_to(cr, cx1, cy1, cx2, cy2, x2, y2);
    cairo_stroke(cr);
}

void drawText(cairo_t* cr, const char* text, double x, double y, double fontSize) {
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

MovingParts movingParts(int width, int height, float time) {
    using namespace SceneLayout;
    MovingParts parts;
    // The horizontal drift and the curve's swing are computed in single precision, like the clock itself.
    parts.discCentre = {width / 2.0 + static_cast<double>(std::sin(time) * discDriftX),
                        height / 2.0 + std::cos(time * 0.7) * discDriftY};

    // The S-curve: fixed ends, control points swinging in opposite directions.
    const double curveOffset = static_cast<double>(std::sin(time * 2.0f) * curveSwing);
    parts.curve[0] = {curveInset, static_cast<double>(height - curveRise)};
    parts.curve[1] = {curveControlInset, (height - 2 * curveRise) + curveOffset};
    parts.curve[2] = {width - curveControlInset, (height - 2 * curveRise) - curveOffset};
    parts.curve[3] = {width - curveInset, static_cast<double>(height - curveRise)};

    // The wave lines, each half a radian ahead of the one above.
    for (int i = 0; i < waveLineCount; ++i) {
        const double offset = std::sin(time + i * wavePhaseStep) * waveSwing;
        const int y = waveTop + i * waveSpacing;
        parts.waves[i] = {{waveLeft, static_cast<double>(y)}, {waveRight, y + offset}};
    }
    return parts;
}

void drawShapesDemo(cairo_t* cr, int width, int height, float time, bool tapHint) {
    using namespace SceneLayout;
    const MovingParts parts = movingParts(width, height, time);

    drawGradientRectangle(cr, panel.x, panel.y, panel.w, panel.h);

    // Three translucent discs stacked on one centre; the innermost is opaque.
    const Point centre = parts.discCentre;
    for (const Disc& disc : discs) {
        if (disc.colour.a < 1) {
            cairo_set_source_rgba(cr, disc.colour.r, disc.colour.g, disc.colour.b, disc.colour.a);
        } else {
            cairo_set_source_rgb(cr, disc.colour.r, disc.colour.g, disc.colour.b);
        }
        drawCircle(cr, centre.x, centre.y, disc.radius);
        cairo_fill(cr);
    }

    // Two cards anchored to the right edge.
    for (int i = 0; i < 2; ++i) {
        const Rect c = card(i, width);
        cairo_set_source_rgba(cr, cardColours[i].r, cardColours[i].g, cardColours[i].b, cardColours[i].a);
        drawRoundedRectangle(cr, c.x, c.y, c.w, c.h, cardCorner);
        cairo_fill(cr);
    }

    const Point* curve = parts.curve;
    cairo_set_source_rgb(cr, curveColour.r, curveColour.g, curveColour.b);
    cairo_set_line_width(cr, curveLineWidth);
    cairo_move_to(cr, curve[0].x, curve[0].y);
    cairo_curve_to(cr, curve[1].x, curve[1].y, curve[2].x, curve[2].y, curve[3].x, curve[3].y);
    cairo_stroke(cr);

    cairo_set_source_rgba(cr, waveColour.r, waveColour.g, waveColour.b, waveColour.a);
    for (const Segment& wave : parts.waves) {
        drawLine(cr, wave.from.x, wave.from.y, wave.to.x, wave.to.y, waveLineWidth);
    }

    const Text title = heading(width);
    cairo_set_source_rgb(cr, headingColour.r, headingColour.g, headingColour.b);
    drawText(cr, title.text, title.x, title.y, title.size);

    // The footer hint on its dark plate, anchored to the bottom edge.
    const Rect plate = footerPlate(height);
    cairo_set_source_rgba(cr, footerPlateColour.r, footerPlateColour.g, footerPlateColour.b, footerPlateColour.a);
    drawRoundedRectangle(cr, plate.x, plate.y, plate.w, plate.h, footerPlateCorner);
    cairo_fill(cr);
    const Text hint = footer(height, tapHint);
    cairo_set_source_rgb(cr, footerColour.r, footerColour.g, footerColour.b);
    drawText(cr, hint.text, hint.x, hint.y, hint.size);
}

void drawCircleButton(cairo_t* cr, double cx, double cy, double radius, double r, double g, double b, bool hovered,
                      bool pressed, bool moreContrast) {
    using namespace SceneLayout;
    // A pressed button sinks two pixels into where its shadow was; a hovered one is lighter.
    const double offsetY = pressed ? buttonSink : 0.0;
    const double brighten = hovered ? 0.15 : 0.0;

    // Halo: a coloured ring that fades in and out, fixed at the resting centre.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, radius * 0.5, cx, cy, radius * buttonHaloReach);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, r, g, b, 0.0);
    cairo_pattern_add_color_stop_rgba(glow, 0.7, r, g, b, hovered ? 0.4 : 0.2);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, r, g, b, 0.0);
    cairo_set_source(cr, glow);
    drawCircle(cr, cx, cy, radius * buttonHaloReach);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);

    if (!pressed) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
        drawCircle(cr, cx + buttonShadowX, cy + buttonShadowY, radius);
        cairo_fill(cr);
    }

    // Body, lit from up and to the left. Under the label the lighting spans from the lightest stop nearly to
    // the middle one, so no single label colour reads on every face: asked for more contrast, the face is
    // the middle stop's colour alone.
    const double faceR = std::min(r + brighten * 0.5, 1.0);
    const double faceG = std::min(g + brighten * 0.5, 1.0);
    const double faceB = std::min(b + brighten * 0.5, 1.0);
    if (moreContrast) {
        cairo_set_source_rgb(cr, faceR, faceG, faceB);
        drawCircle(cr, cx, cy + offsetY, radius);
        cairo_fill(cr);
    } else {
        cairo_pattern_t* grad = cairo_pattern_create_radial(cx - radius * 0.3, cy - radius * 0.3 + offsetY, 0, cx,
                                                            cy + offsetY, radius * 1.2);
        cairo_pattern_add_color_stop_rgb(grad, 0.0, std::min(r + 0.3 + brighten, 1.0),
                                         std::min(g + 0.3 + brighten, 1.0), std::min(b + 0.3 + brighten, 1.0));
        cairo_pattern_add_color_stop_rgb(grad, 0.6, r + brighten * 0.5, g + brighten * 0.5, b + brighten * 0.5);
        cairo_pattern_add_color_stop_rgb(grad, 1.0, std::max(r - 0.15, 0.0), std::max(g - 0.15, 0.0),
                                         std::max(b - 0.15, 0.0));
        cairo_set_source(cr, grad);
        drawCircle(cr, cx, cy + offsetY, radius);
        cairo_fill(cr);
        cairo_pattern_destroy(grad);
    }

    // Highlight along the upper rim; the body fill left the path empty, so no sub-path is needed.
    cairo_set_source_rgba(cr, 1, 1, 1, hovered ? 0.5 : 0.35);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, cx, cy + offsetY, radius - 4, pi * 1.15, pi * 1.85);
    cairo_stroke(cr);

    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, buttonRimWidth);
    drawCircle(cr, cx, cy + offsetY, radius);
    cairo_stroke(cr);

    // The label is placed by fixed offsets; it is not measured and does not scale with the radius. Black
    // reaches 4.5:1 on any face where white does not (a luminance above 0.183 gives black more than 4.6:1).
    const bool darkLabel = moreContrast && contrast(1.0, luminance(faceR, faceG, faceB)) < readableContrast;
    const double label = darkLabel ? 0.0 : 1.0;
    cairo_set_source_rgb(cr, label, label, label);
    drawText(cr, buttonLabel.text, cx + buttonLabel.x, cy + buttonLabel.y + offsetY, buttonLabel.size);
}

void drawFocusRing(cairo_t* cr, double cx, double cy, double radius, bool pressed) {
    // The same sinking as the face's, so the ring keeps hugging the rim.
    using namespace SceneLayout;
    const double faceY = cy + (pressed ? buttonSink : 0.0);
    const double rimEdge = radius + buttonRimWidth / 2;
    cairo_new_path(cr);
    cairo_set_source_rgb(cr, focusRingInnerColour.r, focusRingInnerColour.g, focusRingInnerColour.b);
    cairo_set_line_width(cr, focusRingInnerWidth);
    drawCircle(cr, cx, faceY, rimEdge + focusRingInnerWidth / 2);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, focusRingOuterColour.r, focusRingOuterColour.g, focusRingOuterColour.b);
    cairo_set_line_width(cr, focusRingOuterWidth);
    drawCircle(cr, cx, faceY, rimEdge + focusRingInnerWidth + focusRingOuterWidth / 2);
    cairo_stroke(cr);
}

}  // namespace Drawing
