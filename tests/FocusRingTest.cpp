// The keyboard focus ring: its two bands where its rules put them (just outside the button's rim, sinking
// with the face), their contrast against the scene's background, and the whole look against reference
// images drawn at one and two pixels per unit (tests/data/focus-ring-scale*.png, checked by eye).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "drawing/Drawing.h"
#include "harness/Canvas.h"

namespace {

constexpr double cx = 100, cy = 100, radius = 60;
constexpr Rgb backdrop{0.1, 0.1, 0.15};
constexpr Rgb inner{SceneLayout::focusRingInnerColour.r, SceneLayout::focusRingInnerColour.g,
                    SceneLayout::focusRingInnerColour.b};
constexpr Rgb outer{SceneLayout::focusRingOuterColour.r, SceneLayout::focusRingOuterColour.g,
                    SceneLayout::focusRingOuterColour.b};

// `scale` pixels per unit: the button in its default colour with the ring around it, on the background.
void drawFocusedButton(const Canvas& canvas, double scale, bool pressed) {
    cairo_t* cr = canvas.cr();
    cairo_scale(cr, scale, scale);
    Drawing::clearBackground(cr, backdrop.r, backdrop.g, backdrop.b);
    Drawing::drawCircleButton(cr, cx, cy, radius, 0.4, 0.7, 1.0, false, pressed);
    Drawing::drawFocusRing(cr, cx, cy, radius, pressed);
}

// WCAG's relative luminance and contrast ratio.
double luminance(Rgb c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(FocusRing, StandsOutAgainstTheBackgroundAndTheButtonsRim) {
    EXPECT_GE(contrast(outer, backdrop), 3.0);
    // The dark band parts the bright one from the white rim and the light cards.
    EXPECT_GE(contrast(inner, outer), 3.0);
    EXPECT_GE(contrast(inner, Rgb{1, 1, 1}), 3.0);
}

struct Case {
    double scale;
    bool pressed;
};

TEST(FocusRing, BandsLieJustOutsideTheRimAtTheDisplayScale) {
    // Along the axes, a pixel whose near side lies a whole number of pixels from the face's centre is whole
    // inside a band at least two pixels wide: the dark band runs from 1 to 3 units beyond the radius, the
    // bright one from 3 to 6; past them only the halo over the background is left.
    struct Probe {
        double beyondRadius;  // units beyond the radius, at the pixel's near side
        Rgb colour;
    };
    const Probe probes[] = {{1, inner}, {3, outer}, {4, outer}};
    for (const Case c : {Case{1, false}, Case{2, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.pressed ? ", pressed" : ""));
        Canvas canvas(static_cast<int>(200 * c.scale), static_cast<int>(210 * c.scale));
        drawFocusedButton(canvas, c.scale, c.pressed);
        const int x = static_cast<int>(cx * c.scale);
        const int y = static_cast<int>((cy + (c.pressed ? 2 : 0)) * c.scale);
        auto at = [&](double beyondRadius, int direction) {
            const int d = static_cast<int>((radius + beyondRadius) * c.scale);
            // Right, left, down and up of the face's centre.
            const int px[] = {x + d, x - d - 1, x, x};
            const int py[] = {y, y, y + d, y - d - 1};
            return std::pair{px[direction], py[direction]};
        };
        for (const Probe& p : probes) {
            for (int direction = 0; direction < 4; ++direction) {
                const auto [px, py] = at(p.beyondRadius, direction);
                EXPECT_TRUE(opaqueNear(canvas, px, py, p.colour, 1))
                    << p.beyondRadius << " units out, direction " << direction;
            }
        }
        for (int direction = 0; direction < 4; ++direction) {
            const auto [px, py] = at(SceneLayout::focusRingReach + 1, direction);
            EXPECT_NE(canvas.argb(px, py), opaque(outer)) << "the ring reaches past its bands, direction " << direction;
            EXPECT_NE(canvas.argb(px, py), opaque(inner)) << "the ring reaches past its bands, direction " << direction;
        }
    }
}

TEST(FocusRing, MatchesTheReferenceImageAtEachScale) {
    constexpr int tolerance = 2;
    for (const double scale : {1.0, 2.0}) {
        const std::string name = "focus-ring-scale" + std::to_string(static_cast<int>(scale));
        SCOPED_TRACE(name);
        cairo_surface_t* expected =
            cairo_image_surface_create_from_png((std::string(LUMIVANE_TEST_DATA_DIR) + "/" + name + ".png").c_str());
        ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "reference image missing";
        Canvas actual(static_cast<int>(200 * scale), static_cast<int>(200 * scale));
        drawFocusedButton(actual, scale, false);
        ASSERT_EQ(cairo_image_surface_get_width(expected), actual.width());
        ASSERT_EQ(cairo_image_surface_get_height(expected), actual.height());
        long differing = 0;
        for (int y = 0; y < actual.height(); ++y) {
            const auto* e = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected) +
                                                              y * cairo_image_surface_get_stride(expected));
            for (int x = 0; x < actual.width(); ++x) {
                differing += maxChannelDifference(actual.argb(x, y), e[x]) > tolerance;
            }
        }
        if (differing > 0) {
            const std::filesystem::path out = LUMIVANE_TEST_OUTPUT_DIR;
            std::filesystem::create_directories(out);
            const std::string path = (out / (name + "-actual.png")).string();
            cairo_surface_write_to_png(actual.surface(), path.c_str());
            ADD_FAILURE() << differing << " pixels differ by more than " << tolerance << "; see " << path;
        }
        cairo_surface_destroy(expected);
    }
}

}  // namespace
