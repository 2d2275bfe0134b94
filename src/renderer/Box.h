// A rectangle in drawing units, before any scale: what a drawing says it paints, so that the presenter's
// damage (src/renderer/Renderer.h) can round it to pixels. It needs neither SDL nor Cairo.
#pragma once

#include <algorithm>

// A rectangle x0 <= x < x1, y0 <= y < y1.
struct Box {
    double x0;
    double y0;
    double x1;
    double y1;
};

// The smallest box holding both.
inline Box united(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
