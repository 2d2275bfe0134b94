// The general half of damage: rounding drawn boxes to pixels, keeping layers whole, merging uploads.
#include <algorithm>
#include <cmath>

#include "renderer/Renderer.h"

namespace {

// Cairo's antialiasing reaches only the pixels a shape touches, so the shape's box rounded outwards holds
// them all; but Cairo flattens curves to within a tenth of a pixel, and the box is scaled in floating point.
// One more pixel on every side covers both.
constexpr int antialiasingMargin = 1;

long long area(const SDL_Rect& r) {
    return static_cast<long long>(r.w) * r.h;
}

// Whether the two share pixels.
bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Whether the two overlap or share an edge or a corner.
bool meet(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect unionOf(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// A damage rectangle, and whether it holds a layer that must stay whole.
struct Span {
    SDL_Rect rect;
    bool holdsLayer;
};

}  // namespace

SDL_Rect toPixels(const Box& region, double scale) {
    const int x0 = static_cast<int>(std::floor(region.x0 * scale)) - antialiasingMargin;
    const int y0 = static_cast<int>(std::floor(region.y0 * scale)) - antialiasingMargin;
    const int x1 = static_cast<int>(std::ceil(region.x1 * scale)) + antialiasingMargin;
    const int y1 = static_cast<int>(std::ceil(region.y1 * scale)) + antialiasingMargin;
    return {x0, y0, x1 - x0, y1 - y0};
}

void keepLayersWhole(std::vector<SDL_Rect>& rects, const std::vector<SDL_Rect>& layers) {
    std::vector<Span> spans;
    spans.reserve(rects.size());
    for (const SDL_Rect& r : rects) {
        spans.push_back({r, false});
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (Span& s : spans) {
            for (const SDL_Rect& layer : layers) {
                if (!overlap(s.rect, layer)) {
                    continue;
                }
                const SDL_Rect grown = unionOf(s.rect, layer);
                changed = changed || !same(grown, s.rect);
                s = {grown, true};
            }
        }
        for (size_t i = 0; i < spans.size(); ++i) {
            for (size_t j = i + 1; j < spans.size();) {
                Span& a = spans[i];
                const Span& b = spans[j];
                if ((a.holdsLayer || b.holdsLayer) && meet(a.rect, b.rect)) {
                    a = {unionOf(a.rect, b.rect), true};
                    spans.erase(spans.begin() + static_cast<long>(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
        }
    }
    rects.clear();
    for (const Span& s : spans) {
        rects.push_back(s.rect);
    }
}

bool planUploads(const std::vector<SDL_Rect>& damage, int width, int height, std::vector<SDL_Rect>& uploads) {
    uploads = damage;
    for (bool united = true; united;) {
        united = false;
        for (size_t i = 0; i < uploads.size() && !united; ++i) {
            for (size_t j = i + 1; j < uploads.size() && !united; ++j) {
                const SDL_Rect both = unionOf(uploads[i], uploads[j]);
                if (area(both) <= area(uploads[i]) + area(uploads[j]) + perUploadPixels) {
                    uploads[i] = both;
                    uploads.erase(uploads.begin() + static_cast<long>(j));
                    united = true;
                }
            }
        }
    }
    long long cost = 0;
    for (const SDL_Rect& r : uploads) {
        cost += area(r) + perUploadPixels;
    }
    if (cost >= static_cast<long long>(width) * height + perUploadPixels) {
        uploads.clear();
        return false;
    }
    return true;
}
