// One whole frame at time 0 compared with the reference images kept in tests/data: at one pixel per scene
// unit, and at two as on a high-density display (text is hinted in device pixels, so the 2x image is drawn at
// that scale, not enlarged). Every channel of every pixel must be within 2 levels; on a mismatch the actual image and a difference image are written beside
// each other in the build's test output folder, so a person can look.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drawing/Scene.h"
#include "support/Canvas.h"

namespace {

constexpr int tolerance = 2;

struct Comparison {
    int worst = 0;
    long differing = 0;
};

Comparison compare(cairo_surface_t* actual, cairo_surface_t* expected, cairo_surface_t* difference) {
    Comparison result;
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(actual) +
                                                          y * cairo_image_surface_get_stride(actual));
        const auto* e = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected) +
                                                          y * cairo_image_surface_get_stride(expected));
        auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(difference) +
                                              y * cairo_image_surface_get_stride(difference));
        for (int x = 0; x < w; ++x) {
            const int pixelWorst = maxChannelDifference(a[x], e[x]);
            result.worst = std::max(result.worst, pixelWorst);
            result.differing += pixelWorst > tolerance;
            // Red where beyond tolerance, grey where within it, black where equal.
            const uint32_t level = std::min(255, pixelWorst * 32);
            d[x] = pixelWorst > tolerance ? 0xffff0000u : 0xff000000u | level << 16 | level << 8 | level;
        }
    }
    cairo_surface_mark_dirty(difference);
    return result;
}

TEST(ReferenceFrame, WholeFrameAtTimeZeroMatchesTheReferenceImageAtEachScale) {
    const struct {
        const char* name;
        double scale;
    } cases[] = {{"frame-800x600-t0", 1.0}, {"frame-800x600-t0-scale2", 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const int w = static_cast<int>(800 * c.scale), h = static_cast<int>(600 * c.scale);
        cairo_surface_t* expected = cairo_image_surface_create_from_png(
            (std::string(LUMIVANE_TEST_DATA_DIR) + "/" + name + ".png").c_str());
        ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "reference image missing";

        Canvas actual(w, h);
        CircleButton button;
        placeButton(button, 800, 600);
        drawScaledFrame(actual.cr(), 800, 600, c.scale, 0.0f, button);
        cairo_surface_flush(actual.surface());
        ASSERT_EQ(cairo_image_surface_get_width(expected), w);
        ASSERT_EQ(cairo_image_surface_get_height(expected), h);

        cairo_surface_t* difference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        const Comparison result = compare(actual.surface(), expected, difference);
        if (result.differing > 0) {
            const std::filesystem::path out = LUMIVANE_TEST_OUTPUT_DIR;
            std::filesystem::create_directories(out);
            cairo_surface_write_to_png(actual.surface(), (out / (name + "-actual.png")).c_str());
            cairo_surface_write_to_png(difference, (out / (name + "-difference.png")).c_str());
            ADD_FAILURE() << result.differing << " pixels differ by more than " << tolerance << " (worst "
                          << result.worst << "); see " << (out / (name + "-actual.png")) << " and "
                          << (out / (name + "-difference.png"));
        }
        cairo_surface_destroy(difference);
        cairo_surface_destroy(expected);
    }
}

}  // namespace
