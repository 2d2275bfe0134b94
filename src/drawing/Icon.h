// The application's icon, drawn by the same code at every size it is shown at: the desktop's icon theme,
// the Windows icon group and the window's own icon. Large sizes show the round button as the window does;
// small ones show only what still reads at a title bar's size.
#pragma once

#include <cairo.h>

namespace Drawing {

// The smallest side, in pixels, at which the icon is the whole button with its halo, shadow and label: the
// label is 9 pixels high there. Below it the label is a grey smear and the halo wastes half the square.
inline constexpr double iconDetailSide = 96;

// Draws the icon into the square (0, 0)-(side, side) on the context's current matrix, on transparency.
// At `iconDetailSide` and above: the resting button with its halo, shadow and label, ringed by a dark
// outline. Below: a glossy disc in the button's colours filling the square, with a light rim inside a dark
// outline, so that its edge shows on light and on dark title bars alike.
void drawAppIcon(cairo_t* cr, double side);

}  // namespace Drawing
