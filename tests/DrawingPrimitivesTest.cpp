// The drawing primitives drawn into small image surfaces and checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/Drawing.h"
#include "harness/Canvas.h"
#include "harness/ReferenceImages.h"

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{1, 1, 1};

TEST(ClearBackground, PaintsEveryPixelOpaqueAndKeepsTheSource) {
    Canvas canvas(16, 8);
    Drawing::clearBackground(canvas.cr(), 0.1, 0.1, 0.15);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            ASSERT_TRUE(opaqueNear(canvas, x, y, {0.1, 0.1, 0.15}, 0));
        }
    }
    double r, g, b, a;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(canvas.cr()), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_DOUBLE_EQ(b, 0.15);
}

// A 200x150 rectangle at (50, 50) on black, against its reference image (tests/data): magenta at the
// top-left corner through violet to blue at the bottom-right, along the diagonal.
TEST(GradientRectangle, FollowsItsStopsAlongTheDiagonal) {
    Canvas canvas(300, 250);
    Drawing::clearBackground(canvas.cr(), 0, 0, 0);
    Drawing::drawGradientRectangle(canvas.cr(), 50, 50, 200, 150);
    EXPECT_TRUE(ReferenceImage("gradient-rectangle").matches(canvas.surface()));
    // Just outside the rectangle nothing was drawn.
    EXPECT_TRUE(opaqueNear(canvas, 49, 100, black, 0));
    EXPECT_TRUE(opaqueNear(canvas, 250, 100, black, 0));
    EXPECT_TRUE(opaqueNear(canvas, 100, 200, black, 0));
}

TEST(GradientRectangle, StaysTheSourceForTheNextFill) {
    Canvas canvas(200, 100);
    Drawing::drawGradientRectangle(canvas.cr(), 0, 0, 100, 100);
    EXPECT_EQ(cairo_pattern_get_type(cairo_get_source(canvas.cr())), CAIRO_PATTERN_TYPE_LINEAR);

    cairo_rectangle(canvas.cr(), 100, 0, 100, 100);
    cairo_fill(canvas.cr());
    // The second square goes on along the first one's diagonal, and beyond its end pads with the last stop.
    EXPECT_TRUE(ReferenceImage("gradient-rectangle-padded").matches(canvas.surface()));
}

TEST(Circle, FilledIsADiscAndStrokedIsARing) {
    Canvas filled(40, 40);
    cairo_set_source_rgb(filled.cr(), 1, 1, 1);
    Drawing::drawCircle(filled.cr(), 20, 20, 10);
    cairo_fill(filled.cr());

    Canvas stroked(40, 40);
    cairo_set_source_rgb(stroked.cr(), 1, 1, 1);
    cairo_set_line_width(stroked.cr(), 4);
    Drawing::drawCircle(stroked.cr(), 20, 20, 10);
    cairo_stroke(stroked.cr());

    // Pixels whose centre lies well inside, on, or well outside the circle of radius 10.
    EXPECT_TRUE(opaqueNear(filled, 20, 20, white, 0));
    EXPECT_TRUE(opaqueNear(filled, 26, 20, white, 0));
    EXPECT_EQ(filled.argb(33, 20), 0u);
    EXPECT_EQ(filled.argb(5, 5), 0u);

    EXPECT_EQ(stroked.argb(20, 20), 0u);
    EXPECT_TRUE(opaqueNear(stroked, 29, 20, white, 0));
    EXPECT_TRUE(opaqueNear(stroked, 20, 10, white, 0));
    EXPECT_EQ(stroked.argb(34, 20), 0u);
}

TEST(Circle, TwoInOnePathStaySeparate) {
    // Two circles whose start points (angle 0) are far apart: a joining segment would cross the gap.
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "filled" : "stroked");
        Canvas canvas(60, 60);
        cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
        cairo_set_line_width(canvas.cr(), 4);
        Drawing::drawCircle(canvas.cr(), 12, 12, 8);
        Drawing::drawCircle(canvas.cr(), 44, 44, 8);
        fill ? cairo_fill(canvas.cr()) : cairo_stroke(canvas.cr());

        EXPECT_TRUE(opaqueNear(canvas, fill ? 12 : 19, 12, white, 0));
        EXPECT_TRUE(opaqueNear(canvas, fill ? 44 : 51, 44, white, 0));
        // Every pixel between the two circles, along the line from one start point to the other, is empty.
        for (int x = 24; x <= 48; ++x) {
            const int y = x - 8;
            if (std::hypot(x + 0.5 - 44, y + 0.5 - 44) > 11) {
                EXPECT_EQ(canvas.argb(x, y), 0u) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(RoundedRectangle, RadiusZeroIsAPlainRectangle) {
    Canvas canvas(40, 30);
    cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
    Drawing::drawRoundedRectangle(canvas.cr(), 10, 5, 20, 15, 0);
    cairo_fill(canvas.cr());
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
            ASSERT_EQ(canvas.argb(x, y), inside ? 0xffffffffu : 0u) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(RoundedRectangle, CornersAreQuarterCircles) {
    Canvas canvas(60, 60);
    cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
    Drawing::drawRoundedRectangle(canvas.cr(), 10, 10, 40, 40, 10);
    cairo_fill(canvas.cr());
    // Each corner pixel is cut away; the pixel on each corner arc's inner diagonal is filled.
    for (const auto& [x, y] : {std::pair{10, 10}, {49, 10}, {10, 49}, {49, 49}}) {
        EXPECT_EQ(canvas.argb(x, y), 0u) << "corner (" << x << ", " << y << ")";
    }
    for (const auto& [x, y] : {std::pair{14, 14}, {45, 14}, {14, 45}, {45, 45}, {30, 10}, {10, 30}}) {
        EXPECT_TRUE(opaqueNear(canvas, x, y, white, 0)) << "inside (" << x << ", " << y << ")";
    }
}

TEST(Text, EmptyStringDrawsNothingButSetsTheFont) {
    Canvas canvas(40, 20);
    cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
    Drawing::drawText(canvas.cr(), "", 2, 15, 17);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            ASSERT_EQ(canvas.argb(x, y), 0u);
        }
    }
    cairo_font_face_t* face = cairo_get_font_face(canvas.cr());
    ASSERT_EQ(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_TOY);
    EXPECT_STREQ(cairo_toy_font_face_get_family(face), "Sans");
    cairo_matrix_t matrix;
    cairo_get_font_matrix(canvas.cr(), &matrix);
    EXPECT_DOUBLE_EQ(matrix.xx, 17);
}

TEST(Text, InksAboveItsBaselineFromTheLeftEnd) {
    Canvas canvas(120, 40);
    cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
    Drawing::drawText(canvas.cr(), "Hx", 10, 30, 20);
    int top = canvas.height(), bottom = -1, left = canvas.width();
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.argb(x, y) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
        }
    }
    // Capitals of a 20-pixel font stand about 14 pixels tall on the baseline, starting at its left end.
    EXPECT_LE(bottom, 30);
    EXPECT_GE(bottom, 28);
    EXPECT_LE(top, 18);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 14);
}

TEST(LineAndCurve, StrokeWithTheCurrentSource) {
    Canvas canvas(40, 40);
    cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
    Drawing::drawLine(canvas.cr(), 0, 10, 40, 10, 2);
    EXPECT_DOUBLE_EQ(cairo_get_line_width(canvas.cr()), 2);
    EXPECT_TRUE(opaqueNear(canvas, 20, 9, white, 0));
    EXPECT_TRUE(opaqueNear(canvas, 20, 10, white, 0));
    EXPECT_EQ(canvas.argb(20, 11), 0u);

    // End points first, control points after: a curve whose controls sit on its chord is a straight line.
    Drawing::drawBezierCurve(canvas.cr(), 0, 30, 40, 30, 10, 30, 30, 30);
    EXPECT_TRUE(opaqueNear(canvas, 20, 29, white, 0));
    EXPECT_TRUE(opaqueNear(canvas, 20, 30, white, 0));
    EXPECT_EQ(canvas.argb(20, 25), 0u);
}

}  // namespace
