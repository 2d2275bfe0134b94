// Tells from a screenshot of the real window which state its button is shown in, by comparing the button's
// face with the drawing code's own rendering of that state.
#pragma once

#include <cmath>
#include <cstdint>

#include "drawing/Scene.h"
#include "support/Canvas.h"
#include "support/WindowSystem.h"

// The button's face as the drawing code draws it in a given state, for telling from a screenshot which
// state the window shows. The face (inside the rim) is static: no animated layer reaches it.
class ButtonFace {
public:
    ButtonFace(int width, int height, bool hovered, bool pressed) : canvas_(width, height) {
        button_.hovered = hovered;
        button_.pressed = pressed;
        placeButton(button_, width, height);
        drawFrame(canvas_.cr(), width, height, 0.0f, button_);
        cairo_surface_flush(canvas_.surface());
    }

    bool shownIn(const Screenshot& shot) const {
        const double faceY = button_.y + (button_.pressed ? 2 : 0);
        for (int y = static_cast<int>(faceY) - 55; y <= faceY + 55; ++y) {
            for (int x = static_cast<int>(button_.x) - 55; x <= button_.x + 55; ++x) {
                if (std::hypot(x + 0.5 - button_.x, y + 0.5 - faceY) > 55) {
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
    Canvas canvas_;
    CircleButton button_;
};
