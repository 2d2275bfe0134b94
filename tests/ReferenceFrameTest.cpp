// One whole frame at time 0 compared with the reference images kept in tests/data: at one pixel per scene
// unit, and at two as on a high-density display (text is hinted in device pixels, so the 2x image is drawn
// at that scale, not enlarged). Every channel of every pixel must be within 2 levels; on a mismatch the
// drawn, the expected and a difference image are written side by side in the build's test output folder
// (harness/FailureImages.h), so a person can look. The frame away from its three texts is compared on its
// own too, which holds in any font (the Windows build draws another "Sans").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/Scene.h"
#include "harness/Canvas.h"
#include "harness/FailureImages.h"

namespace {

constexpr int tolerance = 2;

struct Comparison {
    int worst = 0;
    long differing = 0;
};

struct Box {
    int x0, y0, x1, y1;  // x0 <= x < x1, y0 <= y < y1
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Where one line of text may ink, from its baseline origin and size: no glyph of a Latin sans face is wider
// than an em, rises more than an em above the baseline or reaches half an em below it.
Box textBox(const SceneLayout::Text& t) {
    const double length = static_cast<double>(std::string(t.text).size());
    return {static_cast<int>(t.x - t.size / 2), static_cast<int>(t.y - t.size - 1),
            static_cast<int>(t.x + t.size * length + 1), static_cast<int>(t.y + t.size / 2 + 1)};
}

// Pixels inside any of `skipped` are left out of the comparison.
Comparison compare(cairo_surface_t* actual, cairo_surface_t* expected, const std::vector<Box>& skipped = {}) {
    Comparison result;
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(actual) +
                                                          y * cairo_image_surface_get_stride(actual));
        const auto* e = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected) +
                                                          y * cairo_image_surface_get_stride(expected));
        for (int x = 0; x < w; ++x) {
            bool skip = false;
            for (const Box& box : skipped) {
                skip = skip || box.contains(x, y);
            }
            const int pixelWorst = skip ? 0 : maxChannelDifference(a[x], e[x]);
            result.worst = std::max(result.worst, pixelWorst);
            result.differing += pixelWorst > tolerance;
        }
    }
    return result;
}

// Draws the frame at time 0, 800x600 scene units at `scale` pixels each, and compares it with the reference
// image `reference`, leaving out `skipped`; `name` names the images written on a mismatch.
void expectReferenceFrame(const std::string& name, const std::string& reference, double scale,
                          const std::vector<Box>& skipped) {
    const int w = static_cast<int>(800 * scale), h = static_cast<int>(600 * scale);
    cairo_surface_t* expected =
        cairo_image_surface_create_from_png((std::string(LUMIVANE_TEST_DATA_DIR) + "/" + reference + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "reference image missing";

    Canvas actual(w, h);
    CircleButton button;
    placeButton(button, 800, 600);
    drawFrame(actual.cr(), {800, 600, scale, 0.0f, button});
    cairo_surface_flush(actual.surface());
    ASSERT_EQ(cairo_image_surface_get_width(expected), w);
    ASSERT_EQ(cairo_image_surface_get_height(expected), h);

    const Comparison result = compare(actual.surface(), expected, skipped);
    if (result.differing > 0) {
        ADD_FAILURE() << result.differing << " pixels differ by more than " << tolerance << " (worst " << result.worst
                      << "); see " << writeFailureImages(name, actual.surface(), expected, tolerance);
    }
    cairo_surface_destroy(expected);
}

TEST(ReferenceFrame, WholeFrameAtTimeZeroMatchesTheReferenceImageAtEachScale) {
    expectReferenceFrame("frame-800x600-t0", "frame-800x600-t0", 1.0, {});
    expectReferenceFrame("frame-800x600-t0-scale2", "frame-800x600-t0-scale2", 2.0, {});
}

// The three texts as the scene places them in an 800x600 frame: heading, footer hint, and the resting
// button's label.
TEST(ReferenceFrame, FrameAwayFromItsTextsMatchesTheReferenceImageInAnyFont) {
    namespace L = SceneLayout;
    CircleButton button;
    placeButton(button, 800, 600);
    const L::Text label{L::buttonLabel.text, button.x + L::buttonLabel.x, button.y + L::buttonLabel.y,
                        L::buttonLabel.size};
    expectReferenceFrame("frame-800x600-t0-text-free", "frame-800x600-t0", 1.0,
                         {textBox(L::heading(800)), textBox(L::footer(600)), textBox(label)});
}

}  // namespace
