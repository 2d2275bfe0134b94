// The cost of the first text a process draws, which loads the font configuration, against later ones:
// writes both, in nanoseconds, to standard output.
#include <cairo.h>

#include <cstdio>

#include "Clock.h"
#include "drawing/Drawing.h"

namespace {

long long drawTitle(cairo_t* cr) {
    const long long start = bench::monotonicNs();
    Drawing::drawText(cr, "Lumivane Demo", 220, 30, 24);
    cairo_surface_flush(cairo_get_target(cr));
    return bench::monotonicNs() - start;
}

}  // namespace

int main() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t* cr = cairo_create(surface);
    Drawing::clearBackground(cr, 0.1, 0.1, 0.15);
    const long long first = drawTitle(cr);
    constexpr int later = 200;
    long long laterTotal = 0;
    for (int i = 0; i < later; ++i) {
        laterTotal += drawTitle(cr);
    }
    std::printf("%lld %lld\n", first, laterTotal / later);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
