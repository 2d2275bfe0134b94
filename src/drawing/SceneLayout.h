// The scene's layout, written once: every place, size and colour its drawing rules give, in scene units
// and in channels from 0 to 1. The drawing draws from it, the damage boxes what it places, and the tests
// and benchmarks read their places and sizes here instead of writing them again. Places anchored to the
// right or bottom edge are functions of the scene's size.
#pragma once

namespace SceneLayout {

struct Colour {
    double r;
    double g;
    double b;
    double a = 1.0;
};

// A rectangle from its top-left corner.
struct Rect {
    double x;
    double y;
    double w;
    double h;
};

// One line of text from its baseline origin.
struct Text {
    const char* text;
    double x;
    double y;
    double size;
};

inline constexpr Colour background{0.1, 0.1, 0.15};

// The gradient panel, top left, filled along its diagonal through three stops.
inline constexpr Rect panel{50, 50, 200, 150};
inline constexpr double panelStopOffsets[3] = {0.0, 0.5, 1.0};
inline constexpr Colour panelStops[3] = {{0.8, 0.2, 0.8}, {0.4, 0.2, 0.8}, {0.2, 0.2, 0.8}};

// Three translucent discs on one centre, which drifts about the scene's middle: sideways by up to
// discDriftX (computed in single precision, like the clock), up and down by up to discDriftY.
struct Disc {
    double radius;
    Colour colour;
};
inline constexpr Disc discs[3] = {{80, {0.2, 0.6, 1.0, 0.3}}, {60, {0.3, 0.7, 1.0, 0.6}}, {40, {0.4, 0.8, 1.0}}};
inline constexpr double outerDiscRadius = discs[0].radius;
inline constexpr float discDriftX = 100.0f;
inline constexpr double discDriftY = 50.0;

// Two rounded cards, anchored to the right edge.
inline constexpr double cardInsetFromRight = 250;
inline constexpr double cardTops[2] = {50, 170};
inline constexpr double cardWidth = 200;
inline constexpr double cardHeight = 100;
inline constexpr double cardCorner = 15;
inline constexpr Colour cardColours[2] = {{1.0, 0.5, 0.2, 0.8}, {0.2, 1.0, 0.5, 0.8}};
constexpr Rect card(int index, int width) {
    return {width - cardInsetFromRight, cardTops[index], cardWidth, cardHeight};
}

// The S-curve from (curveInset, height - curveRise) to (width - curveInset, height - curveRise); its control
// points sit curveControlInset from the sides, 2 × curveRise above the bottom, and swing by up to curveSwing
// in opposite directions.
inline constexpr double curveInset = 50;
inline constexpr double curveControlInset = 150;
inline constexpr int curveRise = 100;
inline constexpr float curveSwing = 50.0f;
inline constexpr double curveLineWidth = 3;
inline constexpr Colour curveColour{1.0, 0.8, 0.2};

// Ten wave lines from x = waveLeft to waveRight, the first at waveTop, each waveSpacing below the one above
// and half a radian ahead of it; their right ends swing by up to waveSwing.
inline constexpr int waveLineCount = 10;
inline constexpr double waveLeft = 50;
inline constexpr double waveRight = 250;
inline constexpr int waveTop = 300;
inline constexpr int waveSpacing = 15;
inline constexpr double waveSwing = 20;
inline constexpr double wavePhaseStep = 0.5;
inline constexpr double waveLineWidth = 2;
inline constexpr Colour waveColour{1, 1, 1, 0.3};

// The heading, centred above the scene's middle.
constexpr Text heading(int width) {
    return {"Lumivane Demo", width / 2.0 - 180, 30, 24};
}
inline constexpr Colour headingColour{1, 1, 1};

// The footer hint on its dark plate, anchored to the bottom edge.
constexpr Rect footerPlate(int height) {
    return {10, height - 40.0, 120, 30};
}
inline constexpr double footerPlateCorner = 5;
inline constexpr Colour footerPlateColour{0, 0, 0, 0.5};
// Where the main pointer is a finger (a page on a phone, which has no Escape key and cannot end the
// program), the hint names a tap instead.
constexpr Text footer(int height, bool tapHint = false) {
    return {tapHint ? "Tap the button" : "Press ESC to exit", 20, height - 18.0, 12};
}
inline constexpr Colour footerColour{0.8, 0.8, 0.8};

// The round button: its place, 150 units left of the right edge at half height, its size and its resting
// colour; how far a pressed face sinks, where the shadow sits, how far the halo reaches (in radii), the rim's
// stroke, and the label, placed from the face's centre.
inline constexpr int buttonInsetFromRight = 150;
inline constexpr double buttonRadius = 60;
inline constexpr Colour buttonColour{0.4, 0.7, 1.0};
inline constexpr double buttonSink = 2;
inline constexpr double buttonShadowX = 2;
inline constexpr double buttonShadowY = 4;
inline constexpr double buttonHaloReach = 1.4;
inline constexpr double buttonRimWidth = 2;
inline constexpr Text buttonLabel{"Click!", -24, 5, 16};

// The keyboard focus ring's two bands, outwards from the rim's stroke, and how far beyond the button's
// radius it paints.
inline constexpr double focusRingInnerWidth = 2;
inline constexpr double focusRingOuterWidth = 3;
inline constexpr double focusRingReach = buttonRimWidth / 2 + focusRingInnerWidth + focusRingOuterWidth;
inline constexpr Colour focusRingInnerColour{0.05, 0.05, 0.08};
inline constexpr Colour focusRingOuterColour{1.0, 0.84, 0.0};

}  // namespace SceneLayout
