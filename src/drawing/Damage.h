// Which pixels of a frame can differ from the frame before it, so that only those are drawn and uploaded.
// The scene says where its moving parts are at a moment, in scene units; a frame's damage is where they
// were in the frame last drawn united with where they are now, plus the button's bounds when anything about
// it changed, turned into pixel rectangles rounded outwards at the display scale. Whenever the frame last
// drawn says nothing about this one (there is none, the size or scale changed, the clock wrapped round) the
// whole frame is damaged. The presenter (src/renderer) clips the drawing to the rectangles and uploads them.
//
// A clipped frame must show exactly the pixels of a whole one, and Cairo draws a layer cut by a clip edge a
// little differently from the same layer uncut: the cut changes how it rasterises an antialiased edge near
// the cut, and a gradient's colours are stepped from where the clip starts. So the rectangles grow until
// every layer they touch lies whole inside one of them, and those rectangles are kept apart from the rest,
// since Cairo splits rectangles that overlap or touch into bands, which would cut the layer again. Two
// layers may be cut: the background, a plain fill of whole pixels, and the curve, which Cairo flattens into
// short pieces anyway (tests/DamageTest.cpp holds both to exact equality).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "drawing/Drawing.h"
#include "drawing/Scene.h"

// A rectangle x0 <= x < x1, y0 <= y < y1, in scene units.
struct Box {
    double x0;
    double y0;
    double x1;
    double y1;
};

// The smallest box holding both.
Box united(const Box& a, const Box& b);

// A rectangle of whole pixels.
struct PixelRect {
    int x;
    int y;
    int w;
    int h;
};

// The curve is cut into this many pieces, each boxed on its own: one box around an S-curve that spans the
// window would hold most of the window.
inline constexpr int curvePieces = 16;
inline constexpr int movingRegionCount = 1 + Drawing::waveLineCount + curvePieces;

// Where the moving parts of a `width` x `height` scene paint at `time`, strokes included: the three discs
// (one box), each wave line, and each piece of the curve. Always in this order, so that the regions of two
// moments can be united part by part.
std::array<Box, movingRegionCount> movingRegions(int width, int height, float time);

// Where the button paints in its state: the halo, the shadow, the face raised or sunk with its rim's stroke,
// and the label.
Box buttonRegion(const CircleButton& button);

// The layers a clip must hold whole or not at all, each one's box: the panel, the discs, the cards, each
// wave line, the heading, the footer's plate and text, and the button. All but the background and the curve.
inline constexpr int wholeLayerCount = 8 + Drawing::waveLineCount;
std::array<Box, wholeLayerCount> wholeLayers(int width, int height, float time, const CircleButton& button);

// The pixels a region drawn at `scale` pixels per unit can touch, rounded outwards with a margin for
// antialiasing.
PixelRect toPixels(const Box& region, double scale);

// Grows and unites `rects` until each of `layers` lies whole inside one of them or outside all, and the
// rectangles holding a layer neither overlap nor touch any other.
void keepLayersWhole(std::vector<PixelRect>& rects, const std::vector<PixelRect>& layers);

// The scene's side of damage: remembers the frame last drawn and says where the next one can differ from it.
class SceneDamage {
public:
    // Appends the pixel rectangles where `frame` can differ from the frame last drawn, and remembers `frame`
    // as drawn. False, with nothing appended, when the frame must be drawn whole.
    bool next(const Frame& frame, std::vector<PixelRect>& rects);

private:
    std::optional<Frame> last_;
    std::vector<PixelRect> layers_;  // this frame's, kept to reuse its memory
};
