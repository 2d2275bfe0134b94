// The scene as a whole, with no window behind it: the round button's record and placement, the animation's
// loop, the record of one frame, and that frame drawn whole (background, scene, button). The program, the
// snapshot and icon tools and the reference-image tests all draw through this.
#pragma once

#include <cairo.h>

#include <numbers>

#include "drawing/SceneLayout.h"

// Every motion in the scene repeats after 20π seconds (periods 2π, 20π/7 and π).
inline constexpr double animationLoopSeconds = 20.0 * std::numbers::pi;

// The round button's state: where it sits, its body colour, and what the pointer is doing to it.
struct CircleButton {
    double x = 0.0;
    double y = 0.0;
    double radius = SceneLayout::buttonRadius;
    double r = SceneLayout::buttonColour.r;
    double g = SceneLayout::buttonColour.g;
    double b = SceneLayout::buttonColour.b;
    bool hovered = false;       // the pointer was over it at the last motion event
    bool pressed = false;       // the left button went down on it and has not been released yet
    bool moreContrast = false;  // the user asked for more contrast: a flat face, a label that reads on it
    // The keyboard's side (src/app/ButtonKeyboard.h).
    bool focused = false;     // the keyboard focus is on it
    bool focusRing = false;   // its focus ring shows: it has the focus and the keyboard was used
    bool keyPressed = false;  // an activation key went down on it and has not been released yet

    // Whether it is drawn sunk: a press of either kind.
    bool sunk() const { return pressed || keyPressed; }
};

// Puts the button SceneLayout::buttonInsetFromRight scene units left of the right edge at half height; its radius
// and colour stay.
void placeButton(CircleButton& button, int width, int height);

// What one frame shows: the scene's size, its scale and place, the moment of the animation and the button.
// The drawing and the damage both take it.
struct Frame {
    int width;  // scene units
    int height;
    double scale;  // pixels per scene unit
    float animationTime;
    CircleButton button;
    // Where the scene's top-left corner is drawn, in whole pixels: a page that fits the scene into its
    // canvas centres it (src/drawing/SceneFit.h); the surface around it is the background.
    double offsetX = 0.0;
    double offsetY = 0.0;
    bool tapHint = false;  // the main pointer is a finger: the footer names a tap, not Escape
};

// One whole frame as the window shows it: background, scene, then the button on top, `frame.width` x
// `frame.height` scene units drawn at `frame.scale` pixels per unit from (`frame.offsetX`, `frame.offsetY`)
// on the context's current matrix, which is restored afterwards, since the context lives across frames.
void drawFrame(cairo_t* cr, const Frame& frame);
