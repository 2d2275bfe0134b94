// The animated scene drawn into image surfaces: colours at points in the clear computed from the compositing
// rules, the anchoring to the window edges, and the motion of the discs and the wave lines over time.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drawing/Drawing.h"
#include "drawing/Scene.h"
#include "drawing/SceneFit.h"
#include "drawing/SceneLayout.h"
#include "harness/Canvas.h"
#include "harness/ReferenceImages.h"

namespace {

namespace L = SceneLayout;

constexpr Rgb background{L::background.r, L::background.g, L::background.b};

// The scene as the window shows it: background first, then the scene.
void drawScene(const Canvas& canvas, float time) {
    Drawing::clearBackground(canvas.cr(), background.r, background.g, background.b);
    Drawing::drawShapesDemo(canvas.cr(), canvas.width(), canvas.height(), time);
}

// Where the disc centre is at `time`, from the motion rules.
double discX(int width, float time) {
    return width / 2.0 + static_cast<double>(std::sin(time) * 100.0f);
}
double discY(int height, float time) {
    return height / 2.0 + std::cos(time * 0.7) * 50.0;
}

struct NamedPoint {
    const char* name;
    int x, y;
    Rgb expected;
};

// Points at layout positions relative to the window edges, with the colours that reach them at time 0.
std::vector<NamedPoint> pointsInTheClear(int width, int height) {
    const Rgb bg = quantised(background);
    const auto rgb = [](const L::Colour& c) { return Rgb{c.r, c.g, c.b}; };
    const Rgb disc1 = rgb(L::discs[0].colour), disc2 = rgb(L::discs[1].colour), disc3 = rgb(L::discs[2].colour);
    // At time 0 the discs' centre has drifted down by its whole vertical reach.
    const int cx = width / 2, cy = height / 2 + static_cast<int>(L::discDriftY);
    const L::Rect p = L::panel, orange = L::card(0, width), green = L::card(1, width), plate = L::footerPlate(height);
    const auto at = [](const L::Rect& r, double fx, double fy) {
        return std::pair{static_cast<int>(r.x + r.w * fx), static_cast<int>(r.y + r.h * fy)};
    };
    // The panel as its reference image has it, drawn alone at the same place (tests/data).
    const ReferenceImage panelImage("gradient-rectangle");
    EXPECT_TRUE(panelImage.loaded());
    const auto panelPoint = [&](const char* name, double fx, double fy) {
        const auto [x, y] = at(p, fx, fy);
        const uint32_t argb = panelImage.loaded() ? panelImage.argb(x, y) : 0;
        return NamedPoint{
            name, x, y, {((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0}};
    };
    const auto [orangeX, orangeY] = at(orange, 0.5, 0.5);
    const auto [greenX, greenY] = at(green, 0.25, 0.2);
    return {
        panelPoint("panel near its top-left corner", 0.05, 0.0667),
        panelPoint("panel centre", 0.5, 0.5),
        panelPoint("panel near its bottom-right corner", 0.95, 0.9334),
        {"orange card", orangeX, orangeY, over(rgb(L::cardColours[0]), L::cardColours[0].a, bg)},
        {"green card", greenX, greenY, over(rgb(L::cardColours[1]), L::cardColours[1].a, bg)},
        {"footer plate, left of the text", static_cast<int>(plate.x) + 3, static_cast<int>(plate.y) + 15,
         over({0, 0, 0}, L::footerPlateColour.a, bg)},
        {"footer plate, above the text", static_cast<int>(plate.x) + 60, static_cast<int>(plate.y) + 2,
         over({0, 0, 0}, L::footerPlateColour.a, bg)},
        {"outer disc only", cx - 70, cy, over(disc1, L::discs[0].colour.a, bg)},
        {"outer and middle discs", cx - 50, cy,
         over(disc2, L::discs[1].colour.a, over(disc1, L::discs[0].colour.a, bg))},
        {"all three discs at the centre", cx, cy, disc3},
        {"background between panel and discs", static_cast<int>(p.x + p.w) + 40, 100, bg},
    };
}

TEST(Scene, ColoursAtTimeZeroFollowTheCompositingRules) {
    Canvas canvas(800, 600);
    drawScene(canvas, 0.0f);
    for (const NamedPoint& p : pointsInTheClear(800, 600)) {
        EXPECT_TRUE(opaqueNear(canvas, p.x, p.y, p.expected)) << p.name;
    }
}

TEST(Scene, CardsCurveAndFooterFollowTheirEdges) {
    Canvas small(800, 600);
    Canvas large(1000, 700);
    drawScene(small, 0.0f);
    drawScene(large, 0.0f);
    for (const NamedPoint& p : pointsInTheClear(1000, 700)) {
        EXPECT_TRUE(opaqueNear(large, p.x, p.y, p.expected)) << p.name;
    }

    const Rgb bg = quantised(background);
    // Where the cards and the footer plate were at 800 by 600 is background now.
    EXPECT_TRUE(opaqueNear(large, 650, 100, bg));
    EXPECT_TRUE(opaqueNear(large, 600, 190, bg));
    EXPECT_TRUE(opaqueNear(large, 13, 575, bg));

    // The curve ends at (width - 50, height - 100), arriving at 45 degrees from its last control point; a
    // pixel on that line just before the end is covered by the 3-pixel stroke.
    const Rgb curve{1.0, 0.8, 0.2};
    EXPECT_TRUE(opaqueNear(small, 746, 496, curve));
    EXPECT_TRUE(opaqueNear(large, 946, 596, curve));
    EXPECT_TRUE(opaqueNear(large, 746, 496, bg));
}

// The vertical centre of the ink in one pixel column between two rows, weighting each row by how far its
// colour stands from the background.
double inkCentreY(const Canvas& canvas, int x, int fromY, int toY) {
    const int bgRed = channel8(background.r);
    double weight = 0, sum = 0;
    for (int y = fromY; y <= toY; ++y) {
        const double w = std::max(0, static_cast<int>((canvas.argb(x, y) >> 16) & 0xff) - bgRed);
        weight += w;
        sum += w * (y + 0.5);
    }
    return weight > 0 ? sum / weight : -1;
}

TEST(Scene, WaveLinesEndWhereTheirFormulaPutsThem) {
    const int column = 240;  // close to the right end, inside the lines' 50..250 span
    for (const float time : {0.0f, 1.3f, 4.0f}) {
        SCOPED_TRACE("time " + std::to_string(time));
        Canvas canvas(800, 600);
        drawScene(canvas, time);
        std::vector<double> ys;
        for (int i = 0; i < 10; ++i) {
            const double y0 = 300 + i * 15;
            const double y1 = y0 + std::sin(time + i * 0.5) * 20;
            ys.push_back(y0 + (y1 - y0) * (column + 0.5 - 50) / 200.0);
        }
        int checked = 0;
        for (int i = 0; i < 10; ++i) {
            // Only lines with no neighbour within 8 pixels at this column can be told apart.
            bool alone = true;
            for (int j = 0; j < 10; ++j) {
                alone = alone && (i == j || std::abs(ys[i] - ys[j]) > 8);
            }
            if (!alone) {
                continue;
            }
            // The curve may pass below the lowest lines; a line is measured only where its window has
            // background at both ends.
            const int y = static_cast<int>(ys[i]);
            const Rgb bg = quantised(background);
            if (!isNear(canvas.argb(column, y - 4), opaque(bg), 0) ||
                !isNear(canvas.argb(column, y + 4), opaque(bg), 0)) {
                continue;
            }
            ++checked;
            EXPECT_NEAR(inkCentreY(canvas, column, y - 4, y + 4), ys[i], 0.3) << "line " << i;
        }
        EXPECT_GE(checked, 2);
    }
}

TEST(Scene, DiscsAreCentredWhereTheMotionRulesPutThem) {
    const Rgb inner{0.4, 0.8, 1.0};
    for (const float time : {2.0f, 4.5f, 10.0f}) {
        SCOPED_TRACE("time " + std::to_string(time));
        Canvas canvas(800, 600);
        drawScene(canvas, time);
        // The centroid of the pixels fully inside the opaque inner disc is its centre.
        double sumX = 0, sumY = 0, count = 0;
        for (int y = 150; y < 450; ++y) {
            for (int x = 260; x < 540; ++x) {
                if (isNear(canvas.argb(x, y), opaque(inner), 1)) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 4000) << "the inner disc of radius 40 covers about 5000 pixels";
        EXPECT_NEAR(sumX / count, discX(800, time), 0.25);
        EXPECT_NEAR(sumY / count, discY(600, time), 0.25);
    }
}

TEST(Scene, RepeatsAfterTwentyPiSeconds) {
    // The application keeps its clock within this loop, so the picture must not jump when it wraps.
    const float time = 1.0f;
    Canvas first(800, 600);
    Canvas later(800, 600);
    drawScene(first, time);
    drawScene(later, static_cast<float>(time + animationLoopSeconds));
    int worst = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            worst = std::max(worst, maxChannelDifference(first.argb(x, y), later.argb(x, y)));
        }
    }
    EXPECT_LE(worst, 2);
}

}  // namespace

// The layout's minimum, drawn whole at the moment the lowest wave line reaches down its furthest: each
// fixed part shows its own colour where the next one begins, so none covers another; ten units narrower,
// the cards cover the panel.
TEST(Scene, AtTheMinimumSizeTheFixedPartsKeepApart) {
    const SceneSize minimum = minimumSceneSize();
    EXPECT_EQ(minimum.width, 500);
    EXPECT_EQ(minimum.height, 495);
    // sin(time + 9 * 0.5) = 1: the last wave line ends at y 435 + 20.
    const float lowestWaves = static_cast<float>(std::numbers::pi / 2 - 4.5 + 2 * std::numbers::pi);
    const Rgb bg = quantised(background);
    const int w = minimum.width, h = minimum.height;
    // The panel as its reference image has it (tests/data), drawn alone at the same place.
    const ReferenceImage panelImage("gradient-rectangle");
    ASSERT_TRUE(panelImage.loaded());
    const auto panelAt = [&](int x, int y) {
        const uint32_t argb = panelImage.argb(x, y);
        return Rgb{((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0};
    };
    const struct {
        const char* name;
        int x, y;
        Rgb expected;
    } points[] = {
        {"the panel's last column", 249, 125, panelAt(249, 125)},
        {"the orange card's first column", w - 250, 100, over({1.0, 0.5, 0.2}, 0.8, bg)},
        {"the orange card's last row, above the button", w - 150, 149, over({1.0, 0.5, 0.2}, 0.8, bg)},
        {"the footer plate's top row", 70, h - 40, over({0, 0, 0}, 0.5, bg)},
        {"below the panel, above the footer", 20, h - 41, bg},
    };
    Canvas canvas(w, h);
    CircleButton button;
    placeButton(button, w, h);
    drawFrame(canvas.cr(), {w, h, 1.0, lowestWaves, button});
    for (const auto& p : points) {
        EXPECT_TRUE(opaqueNear(canvas, p.x, p.y, p.expected)) << p.name;
    }
    // The lowest wave line's end, one unit above the footer plate's top, is the line and the background.
    EXPECT_TRUE(opaqueNear(canvas, 249, 454, over({1, 1, 1}, 0.3, bg), 24)) << "the lowest wave line's end";

    Canvas narrower(w - 10, h);
    placeButton(button, w - 10, h);
    drawFrame(narrower.cr(), {w - 10, h, 1.0, lowestWaves, button});
    EXPECT_TRUE(opaqueNear(narrower, 245, 100, over({1.0, 0.5, 0.2}, 0.8, panelAt(245, 100))))
        << "ten units narrower the orange card covers the panel";
}

// Where a page puts the scene in its canvas: as the desktop does while the layout fits and the canvas is not
// far larger than 800 x 600; otherwise the 800 x 600 scene scaled to fit and centred on whole pixels.
TEST(Scene, APageFitsTheSceneIntoItsCanvas) {
    const struct {
        const char* name;
        int canvasWidth, canvasHeight;
        double density;
        SceneFit expected;
    } cases[] = {
        {"800 x 600, as today", 800, 600, 1, {800, 600, 1, 0, 0}},
        {"800 x 600 at density 2, as today", 800, 600, 2, {800, 600, 2, 0, 0}},
        {"the minimum", 500, 495, 1, {500, 495, 1, 0, 0}},
        {"a laptop's 1366 x 690", 1366, 690, 1, {1366, 690, 1, 0, 0}},
        {"a phone upright, 390 x 844 at 3", 390, 844, 3, {800, 600, 3 * 0.4875, 0, 827}},
        {"a phone on its side, 844 x 390 at 3", 844, 390, 3, {800, 600, 3 * 0.65, 486, 0}},
        {"2560 x 1440", 2560, 1440, 1, {800, 600, 2.4, 320, 0}},
        {"one unit narrower than the minimum", 499, 600, 1, {800, 600, 499 / 800.0, 0, 113}},
    };
    for (const auto& c : cases) {
        const SceneFit fit = fitSceneToCanvas(c.canvasWidth, c.canvasHeight, c.density);
        EXPECT_EQ(fit.width, c.expected.width) << c.name;
        EXPECT_EQ(fit.height, c.expected.height) << c.name;
        EXPECT_DOUBLE_EQ(fit.scale, c.expected.scale) << c.name;
        EXPECT_DOUBLE_EQ(fit.offsetX, c.expected.offsetX) << c.name;
        EXPECT_DOUBLE_EQ(fit.offsetY, c.expected.offsetY) << c.name;
    }
}
