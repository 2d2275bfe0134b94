// The button's placement and the whole frame, drawn from the stateless routines of Drawing.
#include "drawing/Scene.h"

#include "drawing/Drawing.h"

void placeButton(CircleButton& button, int width, int height) {
    button.x = width - SceneLayout::buttonInsetFromRight;
    button.y = height / 2.0;
}

void drawFrame(cairo_t* cr, const Frame& frame) {
    const CircleButton& b = frame.button;
    cairo_save(cr);
    cairo_translate(cr, frame.offsetX, frame.offsetY);
    cairo_scale(cr, frame.scale, frame.scale);
    // The background paints the whole surface, the margins of a fitted scene included.
    Drawing::clearBackground(cr, SceneLayout::background.r, SceneLayout::background.g, SceneLayout::background.b);
    Drawing::drawShapesDemo(cr, frame.width, frame.height, frame.animationTime, frame.tapHint);
    Drawing::drawCircleButton(cr, b.x, b.y, b.radius, b.r, b.g, b.b, b.hovered, b.sunk(), b.moreContrast);
    if (b.focusRing) {
        Drawing::drawFocusRing(cr, b.x, b.y, b.radius, b.sunk());
    }
    cairo_restore(cr);
}
