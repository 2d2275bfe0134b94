// The button's look in its four states: each against a reference image drawn once from the drawing rules
// and checked by eye, and the halo's concentric ring, the shadow, the sink, the hover and the label's
// contrast worked out here from the rules rather than read from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "drawing/Drawing.h"
#include "drawing/SceneLayout.h"
#include "harness/Canvas.h"
#include "harness/ReferenceImages.h"

namespace {

constexpr double cx = 150, cy = 150, radius = 60;
constexpr Rgb backdrop{SceneLayout::background.r, SceneLayout::background.g, SceneLayout::background.b};
constexpr Rgb defaultColour{SceneLayout::buttonColour.r, SceneLayout::buttonColour.g, SceneLayout::buttonColour.b};

struct State {
    const char* name;
    bool hovered;
    bool pressed;
};
constexpr State states[] = {
    {"idle", false, false}, {"hovered", true, false}, {"pressed", false, true}, {"pressed and hovered", true, true}};

void drawButton(const Canvas& canvas, Rgb colour, State state) {
    Drawing::clearBackground(canvas.cr(), backdrop.r, backdrop.g, backdrop.b);
    Drawing::drawCircleButton(canvas.cr(), cx, cy, radius, colour.r, colour.g, colour.b, state.hovered, state.pressed);
}

// The halo over the backdrop at a point: alpha rises from 0 to its peak at 0.7 of the way from half the
// radius to 1.4 radii, and falls back to 0.
Rgb haloOverBackdrop(double px, double py, Rgb colour, State state) {
    const double distance = std::hypot(px - cx, py - cy);
    const double t = std::clamp((distance - radius * 0.5) / (radius * 0.9), 0.0, 1.0);
    const double peak = state.hovered ? 0.4 : 0.2;
    const double alpha = t < 0.7 ? peak * t / 0.7 : peak * (1 - t) / 0.3;
    return over(colour, alpha, quantised(backdrop));
}

// Cairo keeps a colour's channels within 0..1.
Rgb clamped(Rgb c) {
    return {std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0)};
}

struct Point {
    const char* name;
    int x, y;  // relative to the resting centre
};
// Inside the face, clear of the highlight arc (4 pixels in from the upper rim), the rim and the label.
constexpr Point bodyPoints[] = {
    {"focus", -18, -18},        {"left", -40, 0},        {"right", 38, -12},
    {"below the label", 0, 28}, {"lower right", 35, 35}, {"upper middle", 0, -42},
};

// Each state, in the default colour and in one whose lightest stop clamps, against its reference image in
// tests/data: a 180x180 canvas with the button at (90, 90), radius 60, drawn once from the drawing rules
// and checked by eye. The label is left out, since its glyphs are the system's "Sans" (GDI's on Windows).
TEST(ButtonLook, EachStateMatchesItsReferenceImage) {
    constexpr int side = 180, centre = 90;
    const struct {
        const char* name;
        Rgb colour;
    } colours[] = {{"default", defaultColour}, {"orange", {0.95, 0.3, 0.05}}};
    const char* stateNames[] = {"idle", "hovered", "pressed", "pressed-hovered"};
    for (const auto& c : colours) {
        for (int s = 0; s < 4; ++s) {
            const State& state = states[s];
            const std::string name = std::string("button-") + c.name + "-" + stateNames[s];
            SCOPED_TRACE(name);
            Canvas canvas(side, side);
            Drawing::clearBackground(canvas.cr(), backdrop.r, backdrop.g, backdrop.b);
            Drawing::drawCircleButton(canvas.cr(), centre, centre, radius, c.colour.r, c.colour.g, c.colour.b,
                                      state.hovered, state.pressed);
            // The label's box, as the damage boxes text: an em to either side and above, half an em below.
            const int labelY = centre + (state.pressed ? 2 : 0) + 5;
            EXPECT_TRUE(
                ReferenceImage(name).matches(canvas.surface(), 2, {centre - 32, labelY - 17, centre + 73, labelY + 9}));
        }
    }
}

TEST(ButtonLook, OutsideTheFaceIsHaloAndShadowOnlyWhenRaised) {
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        Canvas canvas(300, 300);
        drawButton(canvas, defaultColour, state);
        const double faceY = cy + (state.pressed ? 2 : 0);
        int mismatches = 0, shadowPixels = 0, haloPixels = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Clear of the face and its 2-pixel rim stroke, with room for antialiasing.
                if (std::hypot(px - cx, py - faceY) < radius + 1.8) {
                    continue;
                }
                const Rgb halo = haloOverBackdrop(px, py, defaultColour, state);
                Rgb expected = halo;
                if (!state.pressed) {
                    // The shadow is the face's disc moved by (2, 4), black at 30 %.
                    const double fromShadow = std::hypot(px - (cx + 2), py - (cy + 4));
                    if (std::abs(fromShadow - radius) < 0.8) {
                        continue;
                    }
                    if (fromShadow < radius) {
                        expected = over({0, 0, 0}, 0.3, halo);
                        ++shadowPixels;
                    }
                }
                haloPixels += std::hypot(px - cx, py - cy) < radius * 1.4;
                if (!isNear(canvas.argb(x, y), opaque(expected)) && mismatches++ < 3) {
                    ADD_FAILURE() << opaqueNear(canvas, x, y, expected).message();
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(haloPixels, 8000);
        if (state.pressed) {
            EXPECT_EQ(shadowPixels, 0);
        } else {
            EXPECT_GT(shadowPixels, 40) << "the shadow shows as a crescent below and right of the face";
        }
    }
}

TEST(ButtonLook, PressedFaceIsTheRaisedFaceTwoPixelsLowerAndTheHaloStays) {
    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        Canvas raised(300, 300), pressed(300, 300);
        drawButton(raised, defaultColour, {"raised", hovered, false});
        drawButton(pressed, defaultColour, {"pressed", hovered, true});
        int faceMismatches = 0, haloMismatches = 0, haloPixels = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // The face, label and highlight included, up to just inside the rim's stroke.
                if (distance < radius - 2 && y + 2 < 300) {
                    faceMismatches += raised.argb(x, y) != pressed.argb(x, y + 2);
                }
                // The upper part of the halo ring, which neither the face nor the shadow reaches in either state.
                if (distance > radius + 3 && y + 0.5 < cy - radius) {
                    ++haloPixels;
                    haloMismatches += raised.argb(x, y) != pressed.argb(x, y);
                }
            }
        }
        EXPECT_EQ(faceMismatches, 0);
        EXPECT_GT(haloPixels, 300);
        EXPECT_EQ(haloMismatches, 0);
    }
}

TEST(ButtonLook, HoverMakesTheFaceAndHaloLighter) {
    Canvas idle(300, 300), hovered(300, 300);
    drawButton(idle, defaultColour, states[0]);
    drawButton(hovered, defaultColour, states[1]);
    for (const Point& p : {Point{"left", -40, 0}, Point{"halo", -74, 0}}) {
        const int x = static_cast<int>(cx) + p.x, y = static_cast<int>(cy) + p.y;
        const uint32_t a = idle.argb(x, y), b = hovered.argb(x, y);
        EXPECT_GT((b >> 16) & 0xff, (a >> 16) & 0xff) << p.name;
    }
}

// WCAG 2's relative luminance and contrast ratio, worked out here from a pixel's 8-bit channels.
double luminanceOf(uint32_t argb) {
    double l = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = ((argb >> (16 - 8 * c)) & 0xff) / 255.0;
        l += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
}
double contrastOf(uint32_t a, uint32_t b) {
    const double la = luminanceOf(a), lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Asked for more contrast, the face is flat and the label reads on it at 4.5:1 or better, in every state and
// whatever the colour: white on dark faces, black where white would fall short. By default the label is white.
TEST(ButtonLook, WithMoreContrastTheLabelReadsOnAnyFace) {
    // Whether the label turns black, idle and hovered (the hovered face is lighter by 0.075 a channel).
    struct Case {
        Rgb colour;
        bool darkIdle;
        bool darkHovered;
    };
    const Case cases[] = {
        {{0.3, 0.3, 0.3}, false, false}, {{0.3, 0.3, 1.0}, false, false},  {{0.42, 0.42, 0.42}, false, true},
        {{0.95, 0.3, 0.3}, true, true},  {defaultColour, true, true},      {{0.3, 1.0, 0.3}, true, true},
        {{1.0, 1.0, 0.3}, true, true},   {{0.99, 0.99, 0.99}, true, true},
    };
    for (const Case& c : cases) {
        for (const State& state : states) {
            SCOPED_TRACE(testing::Message()
                         << c.colour.r << "," << c.colour.g << "," << c.colour.b << " " << state.name);
            Canvas canvas(300, 300);
            Drawing::clearBackground(canvas.cr(), backdrop.r, backdrop.g, backdrop.b);
            Drawing::drawCircleButton(canvas.cr(), cx, cy, radius, c.colour.r, c.colour.g, c.colour.b, state.hovered,
                                      state.pressed, true);
            const int offsetY = state.pressed ? 2 : 0;
            const double brighten = state.hovered ? 0.075 : 0;
            const Rgb face = clamped({c.colour.r + brighten, c.colour.g + brighten, c.colour.b + brighten});
            for (const Point& p : bodyPoints) {
                EXPECT_TRUE(opaqueNear(canvas, static_cast<int>(cx) + p.x, static_cast<int>(cy) + p.y + offsetY, face))
                    << p.name;
            }
            // The label's box: its glyphs' pixels that differ most from the face.
            const uint32_t facePixel = canvas.argb(static_cast<int>(cx), static_cast<int>(cy) + 28 + offsetY);
            uint32_t labelPixel = facePixel;
            for (int y = static_cast<int>(cy) - 8 + offsetY; y < cy + 7 + offsetY; ++y) {
                for (int x = static_cast<int>(cx) - 25; x < cx + 25; ++x) {
                    if (contrastOf(canvas.argb(x, y), facePixel) > contrastOf(labelPixel, facePixel)) {
                        labelPixel = canvas.argb(x, y);
                    }
                }
            }
            EXPECT_EQ(labelPixel, (state.hovered ? c.darkHovered : c.darkIdle) ? 0xff000000u : 0xffffffffu);
            EXPECT_GE(contrastOf(labelPixel, facePixel), 4.5);
        }
    }
}

}  // namespace
