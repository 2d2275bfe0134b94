// The icons the build draws for the desktop: every hicolor size is a square of that size, transparent at
// the corners, opaque at the centre, with the button's body colours where its drawing rules put them; the
// scalable one is an SVG of the same square.
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "drawing/Scene.h"
#include "harness/ButtonColours.h"
#include "harness/Canvas.h"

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

TEST(Icon, EveryThemeSizeIsTheButtonOnATransparentSquare) {
    const Rgb colour{resting.r, resting.g, resting.b};
    // Offsets from the button's centre in design units, inside the face and clear of the label, the
    // highlight arc and the rim.
    const struct {
        const char* name;
        double dx, dy;
    } bodyPoints[] = {{"left of the label", -40, 0}, {"below the label", 0, 28}, {"right of the label", 38, 12}};

    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        cairo_surface_t* image = cairo_image_surface_create_from_png(iconPath(folder, "png").c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << iconPath(folder, "png");
        EXPECT_EQ(cairo_image_surface_get_format(image), CAIRO_FORMAT_ARGB32) << "the PNG keeps its alpha";
        ASSERT_EQ(cairo_image_surface_get_width(image), size);
        ASSERT_EQ(cairo_image_surface_get_height(image), size);

        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
            EXPECT_EQ(pixel(image, x, y) >> 24, 0u) << "corner " << x << "," << y << " is transparent";
        }
        EXPECT_EQ(pixel(image, size / 2, size / 2) >> 24, 255u) << "the centre is opaque";

        const double scale = size / side;
        for (const auto& p : bodyPoints) {
            const int x = static_cast<int>((side / 2 + p.dx) * scale);
            const int y = static_cast<int>((side / 2 + p.dy) * scale);
            // The gradient is evaluated at the pixel's centre, in the design square's units.
            const Rgb expected = buttonBodyColour((x + 0.5) / scale, (y + 0.5) / scale, side / 2, side / 2,
                                                  resting.radius, colour, false, false);
            EXPECT_TRUE(isNear(pixel(image, x, y), opaque(expected)))
                << p.name << " at " << x << "," << y << ": " << describe(pixel(image, x, y));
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
