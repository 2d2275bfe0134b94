// The update step: what the program knows between frames (the layout, the pointer, the round button and the
// animation clock) and how input and time change it. It needs no window: the shell (App) turns SDL's events
// into input records and the window's sizes into a layout, and takes a frame record from here for each frame.
//
// Three sizes differ on a high-density display: the window in window coordinates (what SDL's window and
// pointer events speak), the window in pixels (what the presenter's buffers are), and the scene in scene
// units (what the drawing and the button speak). Pixels = scene units × the window's display scale.
#pragma once

#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_stdinc.h>

#include "app/ButtonKeyboard.h"
#include "drawing/Scene.h"

// The window's sizes, as the window system gives them.
struct Layout {
    int pixelWidth;
    int pixelHeight;
    float displayScale = 1.0f;  // pixels per scene unit
    float pixelDensity = 1.0f;  // pixels per window coordinate
    // A page's canvas, which can be any size (a phone's, a large screen's): the scene is fitted into it
    // (fitSceneToCanvas) rather than made its size. A desktop window has a minimum size instead.
    bool fitsCanvas = false;
    bool coarsePointer = false;  // the main pointer is a finger (CSS's pointer: coarse)
};

// One input event, in window coordinates, as far as the scene cares.
struct Input {
    enum class Kind {
        PointerMotion,  // the pointer moved to (x, y)
        PointerLeave,   // the pointer left the window
        ButtonDown,     // `button` went down at (x, y)
        ButtonUp,       // `button` came up at (x, y)
        KeyDown,        // `key` went down; `repeat` when the key is held
        KeyUp,
        WindowFocusGained,  // the window got the keyboard's focus
        WindowFocusLost,
    };
    Kind kind;
    float x = 0.0f;
    float y = 0.0f;
    Uint8 button = 0;    // SDL_BUTTON_LEFT and the others
    bool touch = false;  // a finger, which SDL reports as a mouse of its own
    SDL_Keycode key = SDLK_UNKNOWN;
    bool repeat = false;
};

// What the user has asked of every program's look, as the platform says.
struct LookPreferences {
    bool reduceMotion = false;  // the scene holds still where it is; the button works as ever
    bool moreContrast = false;  // the button's face flat, its label reading on it at 4.5:1
};

class SceneState {
public:
    // A `width` x `height` scene at scale 1 until the first layout.
    SceneState(int width, int height);

    // Takes the window's sizes: the scene and the button in scene units, the hover at the button's new place.
    void setLayout(const Layout& layout);
    // Hover, press and click from the pointer; focus, press and click from the keyboard (Tab, Space, Return
    // and keypad Enter), and the focus going and coming with the window's.
    void handle(const Input& input);
    // Takes the user's preferences for the frames from now on.
    void setPreferences(const LookPreferences& preferences);
    // The button's default action, asked for by an assistive tool: what a click does.
    void click();
    // The focus moved onto the button or off it from outside the window's keys (ButtonKeyboard::clientFocus).
    void focusFromClient(bool focused);
    // Whether that client holds the button down (ButtonKeyboard::clientHold), each frame.
    void holdFromClient(bool held);
    // Starts the clock at SDL tick `ticks` (milliseconds).
    void startClock(Uint64 ticks);
    // The milliseconds since the last tick, in seconds, added to the animation clock; none while the user
    // asks for less motion.
    void tick(Uint64 ticks);
    // Adds `deltaTime` seconds to the animation clock, kept inside the animation's loop.
    void update(float deltaTime);

    // What the next frame shows.
    Frame frame() const;
    const Layout& layout() const { return layout_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const CircleButton& button() const { return button_; }
    float animationTime() const { return animationTime_; }

private:
    // Lets the tests set the clock and the button where a run would take long to bring them.
    friend struct AppTestPeer;

    // Hover from the last pointer position, which the pointer or the button may have moved since.
    void updateHover();
    // A pointer position in window coordinates, in scene units: through the scene's place and scale.
    float toSceneX(float windowX) const;
    float toSceneY(float windowY) const;

    Layout layout_;
    int width_;  // the scene's size in scene units
    int height_;
    double scale_ = 1.0;  // pixels per scene unit, and where the scene's corner is drawn, in pixels
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
    Uint64 lastFrameTime_ = 0;
    float animationTime_ = 0.0f;
    CircleButton button_;
    ButtonKeyboard keyboard_;
    float mouseX_ = 0.0f;  // the last pointer position, window coordinates
    float mouseY_ = 0.0f;
    bool pointerInWindow_ = false;
    LookPreferences preferences_;
};
