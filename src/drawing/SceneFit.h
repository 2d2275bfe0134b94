// How large the scene must be for its layout to hold, and how a page that cannot give it that room (or gives
// it far more) fits the scene's 800 x 600 units into its canvas.
#pragma once

struct SceneSize {
    int width;
    int height;
};

// The layout's own size: the smallest scene, in scene units, at which the heading, the panel, the cards, the
// button and the footer keep apart as they are at 800 x 600 (the wave lines above the footer, the button
// clear of the first card; it covers the second at every size, as it does at 800 x 600).
SceneSize minimumSceneSize();

// The scene's size at which a page draws it when it is fitted.
inline constexpr SceneSize fittedSceneSize{800, 600};

// Where a scene goes in a canvas of `canvasWidth` x `canvasHeight` CSS pixels at `density` pixels per CSS
// pixel: `width` x `height` scene units drawn at `scale` pixels per unit with its top-left corner at
// (`offsetX`, `offsetY`), whole pixels.
struct SceneFit {
    int width;
    int height;
    double scale;
    double offsetX;
    double offsetY;
};

// A canvas the layout fits in, up to one where the fitted scene would be `largeFit` times its size, is the
// scene itself: one unit per CSS pixel from its top-left corner, the scene as large as the canvas. A smaller
// canvas or a far larger one shows the 800 x 600 scene, as large as the canvas allows, centred.
inline constexpr double largeFit = 1.5;
SceneFit fitSceneToCanvas(int canvasWidth, int canvasHeight, double density);
