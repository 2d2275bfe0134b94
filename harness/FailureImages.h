// The one writer of the images a failed picture comparison leaves for a person to look at, on the model of
// Cairo's own test suite: NAME-out.png (what was drawn), NAME-ref.png (what was expected) and NAME-diff.png
// (red where a pixel differs by more than the tolerance, grey by how much where within it, black where
// equal), side by side in the build's test output folder.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "harness/Canvas.h"

// Writes the three images and returns their common path, NAME-{out,ref,diff}.png, for the failure message.
// Alpha is left out: a window's pixels need not keep it.
inline std::string writeFailureImages(const std::string& name, cairo_surface_t* out, cairo_surface_t* ref,
                                      int tolerance = 0) {
    cairo_surface_flush(out);
    cairo_surface_flush(ref);
    const int w = std::min(cairo_image_surface_get_width(out), cairo_image_surface_get_width(ref));
    const int h = std::min(cairo_image_surface_get_height(out), cairo_image_surface_get_height(ref));
    Canvas diff(w, h);
    cairo_surface_flush(diff.surface());
    for (int y = 0; y < h; ++y) {
        const auto* o = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(out) +
                                                          y * cairo_image_surface_get_stride(out));
        const auto* r = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref) +
                                                          y * cairo_image_surface_get_stride(ref));
        auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(diff.surface()) +
                                              y * cairo_image_surface_get_stride(diff.surface()));
        for (int x = 0; x < w; ++x) {
            const int worst = maxChannelDifference(o[x] | 0xff000000u, r[x] | 0xff000000u);
            const uint32_t level = std::min(255, worst * 32);
            d[x] = worst > tolerance ? 0xffff0000u : 0xff000000u | level << 16 | level << 8 | level;
        }
    }
    cairo_surface_mark_dirty(diff.surface());
    std::filesystem::create_directories(LUMIVANE_TEST_OUTPUT_DIR);
    const std::string base = std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/" + name;
    cairo_surface_write_to_png(out, (base + "-out.png").c_str());
    cairo_surface_write_to_png(ref, (base + "-ref.png").c_str());
    cairo_surface_write_to_png(diff.surface(), (base + "-diff.png").c_str());
    return base + "-{out,ref,diff}.png";
}
