// The reference images kept in tests/data, each drawn once from the drawing rules and checked by eye, on
// the model of Cairo's own test suite: a drawing is compared with its image pixel for pixel, and a mismatch
// leaves its out, ref and diff images for a person to look at (harness/FailureImages.h).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness/Canvas.h"
#include "harness/FailureImages.h"

// A rectangle x0 <= x < x1, y0 <= y < y1 a comparison leaves out.
struct SkippedRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One reference image, tests/data/NAME.png, loaded as ARGB32.
class ReferenceImage {
public:
    explicit ReferenceImage(const std::string& name)
        : name_(name),
          surface_(cairo_image_surface_create_from_png(
              (std::string(LUMIVANE_TEST_DATA_DIR) + "/" + name + ".png").c_str())) {}
    ~ReferenceImage() { cairo_surface_destroy(surface_); }
    ReferenceImage(const ReferenceImage&) = delete;
    ReferenceImage& operator=(const ReferenceImage&) = delete;

    bool loaded() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    cairo_surface_t* surface() const { return surface_; }
    // The premultiplied ARGB word of one pixel.
    uint32_t argb(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_) +
                                                 y * cairo_image_surface_get_stride(surface_))[x];
    }

    // Whether `drawn` has this image's size and every pixel within `tolerance` levels of it, outside
    // `skipped`; a mismatch writes the failure images.
    testing::AssertionResult matches(cairo_surface_t* drawn, int tolerance = 2, SkippedRect skipped = {}) const {
        if (!loaded()) {
            return testing::AssertionFailure() << "no reference image tests/data/" << name_ << ".png";
        }
        cairo_surface_flush(drawn);
        const int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
        if (cairo_image_surface_get_width(drawn) != w || cairo_image_surface_get_height(drawn) != h) {
            return testing::AssertionFailure() << name_ << ": drawn at another size than its reference image";
        }
        long differing = 0;
        for (int y = 0; y < h; ++y) {
            const auto* d = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(drawn) +
                                                              y * cairo_image_surface_get_stride(drawn));
            for (int x = 0; x < w; ++x) {
                const bool skip = x >= skipped.x0 && x < skipped.x1 && y >= skipped.y0 && y < skipped.y1;
                differing += !skip && maxChannelDifference(d[x], argb(x, y)) > tolerance;
            }
        }
        if (differing == 0) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << differing << " pixels of " << name_ << " differ by more than " << tolerance << "; see "
               << writeFailureImages(name_, drawn, surface_, tolerance);
    }

private:
    std::string name_;
    cairo_surface_t* surface_;
};
