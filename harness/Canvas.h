// Test helpers for checking what Cairo drew: an image surface with its context, pixel reads, and colours
// computed from the compositing rules (a colour of alpha a over an opaque one is a*src + (1-a)*dst).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

struct Rgb {
    double r;
    double g;
    double b;
};

// The colour of `src` at `alpha` laid over the opaque `dst`.
inline Rgb over(Rgb src, double alpha, Rgb dst) {
    return {alpha * src.r + (1 - alpha) * dst.r, alpha * src.g + (1 - alpha) * dst.g,
            alpha * src.b + (1 - alpha) * dst.b};
}

inline Rgb mix(Rgb a, Rgb b, double t) {
    return over(b, t, a);
}

// An ARGB32 image surface and a context over it, both released with the canvas.
class Canvas {
public:
    Canvas(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {}
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }

    // The premultiplied ARGB word of one pixel.
    uint32_t argb(int x, int y) const {
        cairo_surface_flush(surface_);
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Cairo turns a colour channel into 16 bits, rounding, and keeps the top 8 for an 8-bit surface.
inline int channel8(double c) {
    return static_cast<int>(c * 65535.0 + 0.5) >> 8;
}

inline std::string describe(uint32_t argb) {
    char text[32];
    std::snprintf(text, sizeof text, "a=%u r=%u g=%u b=%u", argb >> 24, (argb >> 16) & 0xff, (argb >> 8) & 0xff,
                  argb & 0xff);
    return text;
}

// The largest difference between two pixels in any of their four 8-bit channels.
inline int maxChannelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    }
    return worst;
}

// A colour as Cairo stores it in 8 bits, for compositing from the same values Cairo starts from.
inline Rgb quantised(Rgb c) {
    return {channel8(c.r) / 255.0, channel8(c.g) / 255.0, channel8(c.b) / 255.0};
}

// A colour as the opaque ARGB word an 8-bit surface holds for it.
inline uint32_t opaque(Rgb c) {
    return 0xff000000u | static_cast<uint32_t>(channel8(c.r)) << 16 | static_cast<uint32_t>(channel8(c.g)) << 8 |
           static_cast<uint32_t>(channel8(c.b));
}

// Whether a pixel is within `tolerance` levels of the expected one in each of its four channels: the one
// near-colour check of the tests, for image surfaces and screenshots alike.
inline bool isNear(uint32_t pixel, uint32_t expected, int tolerance = 2) {
    return maxChannelDifference(pixel, expected) <= tolerance;
}

// An opaque pixel whose channels are each within `tolerance` levels of the expected colour.
inline testing::AssertionResult opaqueNear(const Canvas& canvas, int x, int y, Rgb expected, int tolerance = 2) {
    const uint32_t p = canvas.argb(x, y);
    const uint32_t want = opaque(expected);
    if (isNear(p, want, tolerance)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(p) << ", expected "
                                       << describe(want) << " within " << tolerance;
}
