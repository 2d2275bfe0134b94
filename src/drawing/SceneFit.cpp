// The layout's minimum from the scene's own figures (src/drawing/SceneLayout.h), and the page's fit.
#include "drawing/SceneFit.h"

#include <algorithm>
#include <cmath>

#include "drawing/SceneLayout.h"

SceneSize minimumSceneSize() {
    namespace L = SceneLayout;
    // Across: the cards' left edge no further left than the panel's right edge, the heading's start not left
    // of the scene, and the button's left edge clear of the panel.
    const double panelRight = L::panel.x + L::panel.w;
    const double headingHalf = -L::heading(0).x;
    const double buttonLeftFromRight = L::buttonInsetFromRight + L::buttonRadius;
    const double width =
        std::max({panelRight + L::cardInsetFromRight, 2 * headingHalf, panelRight + buttonLeftFromRight});
    // Down: the button's top (half the height less its radius) below the first card, the lowest reach of
    // the wave lines and the panel's bottom above the footer's plate.
    const double firstCardBottom = L::cardTops[0] + L::cardHeight;
    const double wavesBottom = L::waveTop + (L::waveLineCount - 1) * L::waveSpacing + L::waveSwing;
    const double footerFromBottom = -L::footerPlate(0).y;
    const double panelBottom = L::panel.y + L::panel.h;
    const double height = std::max(
        {2 * (firstCardBottom + L::buttonRadius), wavesBottom + footerFromBottom, panelBottom + footerFromBottom});
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

SceneFit fitSceneToCanvas(int canvasWidth, int canvasHeight, double density) {
    const SceneSize minimum = minimumSceneSize();
    const double fit = std::min(static_cast<double>(canvasWidth) / fittedSceneSize.width,
                                static_cast<double>(canvasHeight) / fittedSceneSize.height);
    if (canvasWidth >= minimum.width && canvasHeight >= minimum.height && fit < largeFit) {
        return {canvasWidth, canvasHeight, density, 0, 0};
    }
    const double scale = density * fit;
    // Whole pixels, so that the scene's pixels are those of the same scene drawn at the origin.
    return {fittedSceneSize.width, fittedSceneSize.height, scale,
            std::round((canvasWidth * density - fittedSceneSize.width * scale) / 2),
            std::round((canvasHeight * density - fittedSceneSize.height * scale) / 2)};
}
