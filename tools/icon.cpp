// lumivane-icon: draws the application's icon with the program's own drawing code (src/drawing/Icon.h):
// as a PNG at every size of the hicolor icon theme and as an SVG, in
// the theme's folder layout under the given folder, or as one Windows icon file holding the sizes Windows
// shows. Run at build time (a Windows cross build runs a build of it for the build machine); the install
// rule copies the tree, the Windows resources take the icon file.
#include "drawing/Icon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The sizes Debian's hicolor theme lists for applications.
constexpr int pngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
// The sizes Windows draws an application's icon at: 16 to 48 for title bars, the taskbar and lists at 100 %
// to 300 % scaling, 256 for Explorer's large views (which scales it down for the sizes between).
constexpr int icoSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

// The scalable icon's side: the button's design square (its halo reaches 1.4 radii of 60 from the centre).
constexpr double svgSide = 168;

cairo_surface_t* drawSquare(int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    Drawing::drawAppIcon(cr, size);
    cairo_destroy(cr);
    return surface;
}

bool writePng(const std::filesystem::path& path, int size) {
    cairo_surface_t* surface = drawSquare(size);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void putLittleEndian(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// An icon file whose images are PNGs, which Windows reads at every size since Vista: a 6-byte header, one
// 16-byte entry per image (a width or height of 256 is written as 0), then the images.
bool writeIco(const std::filesystem::path& path) {
    std::vector<std::vector<unsigned char>> images;
    for (const int size : icoSizes) {
        cairo_surface_t* surface = drawSquare(size);
        std::vector<unsigned char> png;
        const bool ok = cairo_surface_write_to_png_stream(surface, appendBytes, &png) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        if (!ok) {
            return false;
        }
        images.push_back(std::move(png));
    }
    std::vector<unsigned char> file;
    putLittleEndian(file, 0, 2);  // reserved
    putLittleEndian(file, 1, 2);  // an icon, not a cursor
    putLittleEndian(file, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const uint32_t size = static_cast<uint32_t>(icoSizes[i]);
        putLittleEndian(file, size % 256, 1);
        putLittleEndian(file, size % 256, 1);
        putLittleEndian(file, 0, 1);   // no palette
        putLittleEndian(file, 0, 1);   // reserved
        putLittleEndian(file, 1, 2);   // colour planes
        putLittleEndian(file, 32, 2);  // bits per pixel
        putLittleEndian(file, static_cast<uint32_t>(images[i].size()), 4);
        putLittleEndian(file, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out.flush());
}

bool writeSvg(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), svgSide, svgSide);
    cairo_t* cr = cairo_create(surface);
    Drawing::drawAppIcon(cr, svgSide);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string_view(argv[1]) == "--ico") {
        if (!writeIco(argv[2])) {
            std::cerr << "Failed to write the Windows icon " << argv[2] << std::endl;
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::cerr << "Usage: lumivane-icon FOLDER (writes FOLDER/hicolor/<size>/apps/" LUMIVANE_APP_ID
                     ".png and .svg)\n"
                     "       lumivane-icon --ico FILE (writes a Windows icon file)"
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
