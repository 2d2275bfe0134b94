// Where this scene paints, in scene units: the boxes of its moving parts at a moment, of the button in its
// state, and of every layer a clip must hold whole. The frame-to-frame rule that turns them into damage is
// src/app/DamageHandOff.h; the rounding to pixels and the growing are the presenter's (src/renderer).
//
// Two layers may be cut by a clip: the background, a plain fill of whole pixels, and the curve, which Cairo
// flattens into short pieces anyway (tests/DamageTest.cpp holds both to exact equality); every other layer
// is listed by wholeLayers().
#pragma once

#include <array>

#include "drawing/Drawing.h"
#include "drawing/Scene.h"
#include "renderer/Box.h"

// The curve is cut into this many pieces, each boxed on its own: one box around an S-curve that spans the
// window would hold most of the window.
inline constexpr int curvePieces = 16;
inline constexpr int movingRegionCount = 1 + SceneLayout::waveLineCount + curvePieces;

// Where the moving parts of a `width` x `height` scene paint at `time`, strokes included: the three discs
// (one box), each wave line, and each piece of the curve. Always in this order, so that the regions of two
// moments can be united part by part.
std::array<Box, movingRegionCount> movingRegions(int width, int height, float time);

// Where the button paints in its state: the halo, the shadow, the face raised or sunk with its rim's stroke,
// and the label.
Box buttonRegion(const CircleButton& button);

// The layers a clip must hold whole or not at all, each one's box: the panel, the discs, the cards, each
// wave line, the heading, the footer's plate and text, and the button. All but the background and the curve.
inline constexpr int wholeLayerCount = 8 + SceneLayout::waveLineCount;
std::array<Box, wholeLayerCount> wholeLayers(int width, int height, float time, const CircleButton& button);
