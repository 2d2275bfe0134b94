// Tells whether a screenshot of the real window is one whole frame of the scene, as the drawing code draws
// it at some moment: no trail of a moving part, no glow left behind, nothing of an earlier frame. The moment
// is not known from outside, so it is found: the program's clock is the milliseconds it has run, so the
// frame is one of those at a whole number of milliseconds whose discs sit where the screenshot shows them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "drawing/Damage.h"
#include "drawing/Drawing.h"
#include "drawing/Scene.h"
#include "harness/Canvas.h"
#include "harness/WindowSystem.h"

class WholeFrame {
public:
    // The window's size in scene units, the pixels per unit it is drawn at, and the button's state.
    WholeFrame(int width, int height, double scale, const CircleButton& button)
        : width_(width), height_(height), scale_(scale), button_(button) {}

    // Whether the screenshot is the whole frame of some moment of the animation of a program started after
    // `started`, pixel for pixel within the near-colour tolerance, except inside `skipped` (pixels: where a
    // pointer is drawn). The moments tried end at the time of this call, plus a second of slack, and not
    // at a time fixed before the screenshots were polled: a slow machine (an emulated one) spends seconds
    // on each check, and the frames its later screenshots show are later than any bound set beforehand.
    bool shownIn(const Screenshot& shot, std::chrono::steady_clock::time_point started,
                 const Box& skipped = {0, 0, 0, 0}) const {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() + 1;
        const int w = static_cast<int>(std::lround(width_ * scale_)),
                  h = static_cast<int>(std::lround(height_ * scale_));
        const std::optional<Drawing::Point> centre = discCentre(shot);
        if (shot.width() != w || shot.height() != h || !centre) {
            return false;
        }
        // The moments whose disc sits where the screenshot shows it, nearest first: the frame shown is
        // most likely among the first, and each one tried costs a whole frame drawn.
        std::vector<std::pair<double, float>> moments;
        for (long ms = 0; ms <= static_cast<long>(seconds * 1000); ++ms) {
            const float time = static_cast<float>(ms / 1000.0);
            const Drawing::Point there = Drawing::movingParts(width_, height_, time).discCentre;
            const double distance = std::hypot(there.x - centre->x, there.y - centre->y);
            if (distance <= 0.3) {
                moments.emplace_back(distance, time);
            }
        }
        std::sort(moments.begin(), moments.end());
        Canvas frame(w, h);
        for (const auto& [distance, time] : moments) {
            drawFrame(frame.cr(), {width_, height_, scale_, time, button_});
            cairo_surface_flush(frame.surface());
            if (sameOutside(shot, frame, skipped)) {
                return true;
            }
        }
        return false;
    }

    // The box a pointer image may cover when the pointer is at (x, y) in scene units (a Wayland screenshot
    // draws it), in pixels at `scale`.
    static Box aroundPointer(int x, int y, double scale) {
        return {(x - 8) * scale, (y - 8) * scale, (x + 40) * scale, (y + 40) * scale};
    }

private:
    // The centre of the innermost disc, in scene units: the mean of the pixels it covers whole, which show
    // its own opaque colour, looked for only where the disc can be.
    std::optional<Drawing::Point> discCentre(const Screenshot& shot) const {
        const uint32_t inner = opaque({0.4, 0.8, 1.0});
        const int x0 = static_cast<int>((width_ / 2.0 - 140) * scale_),
                  x1 = static_cast<int>((width_ / 2.0 + 140) * scale_);
        const int y0 = static_cast<int>((height_ / 2.0 - 90) * scale_),
                  y1 = static_cast<int>((height_ / 2.0 + 90) * scale_);
        double sumX = 0, sumY = 0;
        long count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (shot.argb(x, y) == inner) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
            }
        }
        if (count == 0) {
            return std::nullopt;
        }
        return Drawing::Point{sumX / count / scale_, sumY / count / scale_};
    }

    static bool sameOutside(const Screenshot& shot, const Canvas& frame, const Box& skipped) {
        const unsigned char* data = cairo_image_surface_get_data(frame.surface());
        const int stride = cairo_image_surface_get_stride(frame.surface());
        for (int y = 0; y < frame.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < frame.width(); ++x) {
                const bool inSkipped = x >= skipped.x0 && x < skipped.x1 && y >= skipped.y0 && y < skipped.y1;
                if (!inSkipped && !isNear(shot.argb(x, y), row[x])) {
                    return false;
                }
            }
        }
        return true;
    }

    int width_;
    int height_;
    double scale_;
    CircleButton button_;
};
