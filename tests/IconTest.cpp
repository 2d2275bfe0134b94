// The icons the build draws for the desktop: every hicolor size is a square of that size, transparent at
// the corners, opaque at the centre, each size up to 128 the same as its reference image (tests/data), its
// label only where it can be read, and an edge that shows on light and dark title bars; the scalable one is
// an SVG of the same square.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "drawing/Scene.h"
#include "harness/Canvas.h"
#include "harness/ReferenceImages.h"

namespace {

// The icon's design square: the button's halo reaches 1.4 radii from its centre.
const CircleButton resting;
const double side = 2 * 1.4 * resting.radius;

std::string iconPath(const std::string& folder, const std::string& extension) {
    return std::string(LUMIVANE_ICON_DIR) + "/hicolor/" + folder + "/apps/" LUMIVANE_APP_ID "." + extension;
}

uint32_t pixel(cairo_surface_t* image, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// One PNG of the theme, checked as an ARGB32 square of its size.
cairo_surface_t* loadThemeIcon(int size) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    cairo_surface_t* image = cairo_image_surface_create_from_png(iconPath(folder, "png").c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << iconPath(folder, "png");
    EXPECT_EQ(cairo_image_surface_get_format(image), CAIRO_FORMAT_ARGB32) << "the PNG keeps its alpha";
    EXPECT_EQ(cairo_image_surface_get_width(image), size);
    EXPECT_EQ(cairo_image_surface_get_height(image), size);
    return image;
}

void expectTransparentCornersAndOpaqueCentre(cairo_surface_t* image, int size) {
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
        EXPECT_EQ(pixel(image, x, y) >> 24, 0u) << "corner " << x << "," << y << " is transparent";
    }
    EXPECT_EQ(pixel(image, size / 2, size / 2) >> 24, 255u) << "the centre is opaque";
}

// A premultiplied pixel over an opaque background.
Rgb composited(uint32_t argb, Rgb background) {
    const double alpha = (argb >> 24) / 255.0;
    const auto premultiplied = [&](int shift) { return (argb >> shift & 0xff) / 255.0; };
    return {premultiplied(16) + background.r * (1 - alpha), premultiplied(8) + background.g * (1 - alpha),
            premultiplied(0) + background.b * (1 - alpha)};
}

double luminance(Rgb c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

TEST(Icon, FromTheLabelSizeUpEveryThemeSizeIsTheWholeButtonOnATransparentSquare) {
    for (const int size : {128, 256, 512}) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        cairo_surface_t* image = loadThemeIcon(size);
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        expectTransparentCornersAndOpaqueCentre(image, size);
        const double scale = size / side;
        if (size == 128) {
            // Its label's glyphs are the system's "Sans": the box an em around them is left out.
            const auto at = [&](double units) { return static_cast<int>(units * scale); };
            EXPECT_TRUE(
                ReferenceImage("icon-128")
                    .matches(image, 2, {at(side / 2 - 32), at(side / 2 - 12), at(side / 2 + 73), at(side / 2 + 14)}));
        }
        // The label's white is there: its "C" crosses the row 1 unit above the baseline, left of centre.
        bool labelSeen = false;
        const int labelRow = static_cast<int>((side / 2 + 4) * scale);
        for (int x = static_cast<int>((side / 2 - 24) * scale); x < static_cast<int>((side / 2 - 14) * scale); ++x) {
            labelSeen = labelSeen || maxChannelDifference(pixel(image, x, labelRow), 0xffffffffu) <= 40;
        }
        EXPECT_TRUE(labelSeen) << "the label is drawn at " << size << " pixels";
        cairo_surface_destroy(image);
    }
}

// Below the size where the label reads, the icon is a disc filling the square: a one-pixel dark outline,
// then the body (radius side / 2 - 1) in the button's resting gradient with a one-pixel light rim.
TEST(Icon, BelowTheLabelSizeTheIconIsTheBodyAloneInsideARimAndAnOutline) {
    // Title bars: light, dark, Wine's blue caption, a grey desktop theme's.
    const struct {
        const char* name;
        Rgb colour;
    } titleBars[] = {{"white", {1, 1, 1}},
                     {"black", {0, 0, 0}},
                     {"Wine blue", {0.04, 0.14, 0.42}},
                     {"light grey", {0.86, 0.85, 0.84}}};

    for (const int size : {16, 22, 24, 32, 48, 64}) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        cairo_surface_t* image = loadThemeIcon(size);
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        expectTransparentCornersAndOpaqueCentre(image, size);
        EXPECT_TRUE(ReferenceImage("icon-" + std::to_string(size)).matches(image));
        // On every title bar, some pixel of the edge's first three stands out from the bar.
        const int row = size / 2;
        for (const auto& bar : titleBars) {
            double contrast = 0;
            for (int x = 0; x < 3; ++x) {
                contrast = std::max(contrast, std::abs(luminance(composited(pixel(image, x, row), bar.colour)) -
                                                       luminance(bar.colour)));
            }
            EXPECT_GE(contrast, 0.4) << "the edge on a " << bar.name << " title bar";
        }
        cairo_surface_destroy(image);
    }
}

TEST(Icon, TheScalableIconIsAnSvgOfTheDesignSquare) {
    std::ifstream file(iconPath("scalable", "svg"));
    ASSERT_TRUE(file) << iconPath("scalable", "svg");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string svg = text.str();
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 168 168\""), std::string::npos);
    EXPECT_NE(svg.find("radialGradient"), std::string::npos) << "the body's gradient stays a gradient";
}

}  // namespace
