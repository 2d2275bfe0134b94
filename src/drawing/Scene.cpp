// The button's placement and the whole frame, drawn from the stateless routines of Drawing.
#include "drawing/Scene.h"

#include "drawing/Drawing.h"

namespace {

// The button sits 150 scene units left of the right edge at half height.
constexpr int buttonInsetFromRight = 150;

}  // namespace

void placeButton(CircleButton& button, int width, int height) {
    button.x = width - buttonInsetFromRight;
    button.y = height / 2.0;
}

void drawFrame(cairo_t* cr, int width, int height, float animationTime, const CircleButton& button) {
    Drawing::clearBackground(cr, 0.1, 0.1, 0.15);
    Drawing::drawShapesDemo(cr, width, height, animationTime);
    Drawing::drawCircleButton(cr, button.x, button.y, button.radius, button.r, button.g, button.b, button.hovered,
                              button.pressed, button.moreContrast);
}

void drawScaledFrame(cairo_t* cr, int width, int height, double scale, float animationTime,
                     const CircleButton& button) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    drawFrame(cr, width, height, animationTime, button);
    cairo_restore(cr);
}
