// Tells from a screenshot of the real window which state its button is shown in, by comparing the button's
// face with the drawing code's own rendering of that state.
#pragma once

#include <cmath>
#include <cstdint>

#include "drawing/Scene.h"
#include "harness/Canvas.h"
#include "harness/WindowSystem.h"

// The button's face as the drawing code draws it in a given state, for telling from a screenshot which
// state the window shows. The face (inside the rim) is static: no animated layer reaches it.
class ButtonFace {
public:
    // The window's size in scene units, and the pixels per unit it is drawn at (2 on a high-density display).
    ButtonFace(int width, int height, bool hovered, bool pressed, double scale = 1.0)
        : scale_(scale),
          canvas_(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale))) {
        button_.hovered = hovered;
        button_.pressed = pressed;
        placeButton(button_, width, height);
        drawFrame(canvas_.cr(), {width, height, scale, 0.0f, button_});
        cairo_surface_flush(canvas_.surface());
    }

    bool shownIn(const Screenshot& shot) const {
        const double r = 55 * scale_, cx = button_.x * scale_, cy = (button_.y + (button_.pressed ? 2 : 0)) * scale_;
        for (int y = static_cast<int>(cy - r); y <= cy + r; ++y) {
            for (int x = static_cast<int>(cx - r); x <= cx + r; ++x) {
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r) {
                    continue;
                }
                if (!isNear(shot.argb(x, y), canvas_.argb(x, y))) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    double scale_;
    Canvas canvas_;
    CircleButton button_;
};
