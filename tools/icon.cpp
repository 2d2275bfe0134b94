// lumivane-icon: draws the application's icon with the program's own drawing code, the round button in its
// resting look on a transparent square, as a PNG at every size of the hicolor icon theme and as an SVG, in
// the theme's folder layout under the given folder. Run at build time; the install rule copies the tree.
#include <cairo-svg.h>
#include <cairo.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "drawing/Drawing.h"
#include "drawing/Scene.h"

namespace {

// The sizes Debian's hicolor theme lists for applications.
constexpr int pngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The button's design size: its halo reaches 1.4 radii from the centre, which sets the square's side.
const CircleButton restingButton;
const double side = 2.0 * 1.4 * restingButton.radius;

void drawIcon(cairo_t* cr, double scale) {
    cairo_scale(cr, scale, scale);
    Drawing::drawCircleButton(cr, side / 2, side / 2, restingButton.radius, restingButton.r, restingButton.g,
                              restingButton.b, false, false);
}

bool writePng(const std::filesystem::path& path, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, size / side);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool writeSvg(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), side, side);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr, 1.0);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "Usage: lumivane-icon FOLDER (writes FOLDER/hicolor/<size>/apps/" LUMIVANE_APP_ID ".png and .svg)"
                  << std::endl;
        return 2;
    }
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    const std::string file = LUMIVANE_APP_ID;
    std::error_code error;
    for (const int size : pngSizes) {
        const std::filesystem::path folder = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder, error);
        if (error || !writePng(folder / (file + ".png"), size)) {
            std::cerr << "Failed to write the " << size << " pixel icon in " << folder.string() << std::endl;
            return 1;
        }
    }
    const std::filesystem::path scalable = theme / "scalable" / "apps";
    std::filesystem::create_directories(scalable, error);
    if (error || !writeSvg(scalable / (file + ".svg"))) {
        std::cerr << "Failed to write the scalable icon in " << scalable.string() << std::endl;
        return 1;
    }
    return 0;
}
