// lumivane-snapshot: draws one frame with the program's own drawing code into an image surface and writes
// it as a PNG, with no window and no display. Used for the reference images and the README's pictures.
#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "drawing/Scene.h"

namespace {

constexpr int maxSize = 16384;
constexpr double maxScale = 8.0;

constexpr const char* usage =
    "Usage: lumivane-snapshot --output FILE.png [--width W] [--height H] [--scale S] [--time SECONDS]\n"
    "                         [--hover] [--press] [--more-contrast] [--tap-hint] [--color R,G,B]\n"
    "Draws one Lumivane frame and writes it as a PNG.\n"
    "  --output FILE.png  where to write the image (required)\n"
    "  --width W          frame width in scene units, 1 to 16384 (default 800)\n"
    "  --height H         frame height in scene units, 1 to 16384 (default 600)\n"
    "  --scale S          pixels per scene unit, as on a high-density display, more than 0 and at most 8;\n"
    "                     the image is W*S by H*S pixels, at most 16384 each way (default 1)\n"
    "  --time SECONDS     animation time (default 0)\n"
    "  --hover            draw the button hovered\n"
    "  --press            draw the button pressed\n"
    "  --more-contrast    draw the button as for a user who asked for more contrast\n"
    "  --tap-hint         the footer names a tap, as on a page whose main pointer is a finger\n"
    "  --color R,G,B      the button's colour, each channel 0 to 1 (default 0.4,0.7,1)\n"
    "  --help             print this and exit\n";

struct Options {
    std::string output;
    int width = 800;
    int height = 600;
    double scale = 1.0;
    float time = 0.0f;
    CircleButton button;
    bool tapHint = false;
};

// The whole text must be one finite number.
std::optional<double> parseNumber(std::string_view text) {
    const std::string copy(text);
    if (copy.empty() || std::isspace(static_cast<unsigned char>(copy.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseSize(std::string_view text) {
    const auto value = parseNumber(text);
    if (!value || *value != std::floor(*value) || *value < 1 || *value > maxSize) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

bool parseColour(std::string_view text, CircleButton& button) {
    double* channels[] = {&button.r, &button.g, &button.b};
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',');
        if ((i < 2) != (comma != std::string_view::npos)) {
            return false;
        }
        const auto value = parseNumber(text.substr(0, comma));
        if (!value || *value < 0 || *value > 1) {
            return false;
        }
        *channels[i] = *value;
        text = i < 2 ? text.substr(comma + 1) : std::string_view{};
    }
    return true;
}

int fail(const std::string& message) {
    std::cerr << "lumivane-snapshot: " << message << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--hover") {
            options.button.hovered = true;
            continue;
        }
        if (arg == "--press") {
            options.button.pressed = true;
            continue;
        }
        if (arg == "--more-contrast") {
            options.button.moreContrast = true;
            continue;
        }
        if (arg == "--tap-hint") {
            options.tapHint = true;
            continue;
        }
        if (arg != "--output" && arg != "--width" && arg != "--height" && arg != "--time" && arg != "--color" &&
            arg != "--scale") {
            return fail("unknown option '" + std::string(arg) + "' (see --help)");
        }
        if (i + 1 >= argc) {
            return fail("option " + std::string(arg) + " needs a value");
        }
        const std::string_view value = argv[++i];
        if (arg == "--output") {
            options.output = value;
        } else if (arg == "--width" || arg == "--height") {
            const auto size = parseSize(value);
            if (!size) {
                return fail(std::string(arg) + " must be a whole number from 1 to 16384, not '" + std::string(value) +
                            "'");
            }
            (arg == "--width" ? options.width : options.height) = *size;
        } else if (arg == "--scale") {
            const auto scale = parseNumber(value);
            if (!scale || *scale <= 0 || *scale > maxScale) {
                return fail("--scale must be a number more than 0 and at most 8, not '" + std::string(value) + "'");
            }
            options.scale = *scale;
        } else if (arg == "--time") {
            const auto seconds = parseNumber(value);
            if (!seconds || !std::isfinite(static_cast<float>(*seconds))) {
                return fail("--time must be a finite number of seconds, not '" + std::string(value) + "'");
            }
            options.time = static_cast<float>(*seconds);
        } else if (!parseColour(value, options.button)) {
            return fail("--color must be three numbers from 0 to 1 as R,G,B, not '" + std::string(value) + "'");
        }
    }
    if (options.output.empty()) {
        return fail("--output FILE.png is required (see --help)");
    }

    // The pixel size as the program's window has it: the scene's size times the scale, rounded.
    const long pixelWidth = std::lround(options.width * options.scale);
    const long pixelHeight = std::lround(options.height * options.scale);
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > maxSize || pixelHeight > maxSize) {
        return fail("the image would be " + std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) +
                    " pixels; each side must be 1 to 16384");
    }

    placeButton(options.button, options.width, options.height);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    cairo_t* cr = cairo_create(surface);
    drawFrame(cr, {options.width, options.height, options.scale, options.time, options.button, 0, 0, options.tapHint});
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    const cairo_status_t written =
        drawn == CAIRO_STATUS_SUCCESS ? cairo_surface_write_to_png(surface, options.output.c_str()) : drawn;
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS) {
        return fail("cannot write '" + options.output + "': " + cairo_status_to_string(written));
    }
    return 0;
}
