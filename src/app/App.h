// The application shell: owns the window, the SDL renderer and the Cairo presenter, runs the frame loop and
// keeps the state of the one interactive round button.
//
// Three sizes differ on a high-density display: the window in window coordinates (what SDL's window and
// pointer events speak), the window in pixels (what the presenter's buffers are), and the scene in scene
// units (what the drawing and the button speak). Pixels = scene units × the window's display scale.
#pragma once

#include <SDL3/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/Damage.h"
#include "drawing/Scene.h"
#include "renderer/Renderer.h"

// How the frame loop ended.
enum class RunResult {
    Quit,          // the user asked to quit
    RendererLost,  // the render device was lost and no SDL renderer and presenter could be made again
    DisplayLost,   // the connection to the display went away
};

class App {
public:
    App(const std::string& title, int width, int height);
    ~App();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts SDL, opens the window (width × height scene units) and its renderer, builds the presenter and
    // places the button.
    bool init();
    // The frame loop: one frame, then a fixed 16 ms sleep, until a quit or a loss ends it. While nobody can
    // see the window it waits for the window system's next event instead, and draws nothing.
    RunResult run();
    // One iteration of that loop without its sleep, for a host that calls it once per display refresh (a
    // browser page): nothing while the program goes on, how it ended once it has.
    std::optional<RunResult> step();
    // Releases whatever init() created, in reverse order, and shuts SDL down; safe on a half-built App.
    void quit();

    // The scene's size in scene units.
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    // Lets the tests step one frame's phases on their own and look at the state they leave.
    friend struct AppTestPeer;

    // Creates the SDL renderer over the window and the presenter over it, printing the failing step's line.
    bool createRenderers();
    void releaseRenderers();

    // Takes the window's pixel size and display scale: buffers in pixels, the scene and button in units.
    void updateLayout(int pixelWidth, int pixelHeight);
    // Hover from the last pointer position, which the pointer or the button may have moved since.
    void updateHover();
    // A pointer position in window coordinates, in scene units.
    float toScene(float windowCoordinate) const;

    // Frames drawn from SDL's event watch while Windows' own loop holds the frame loop (a window drag).
    static bool SDLCALL drawDuringModalLoop(void* userdata, SDL_Event* event);

    // One iteration of the loop: events, clock, update, drawing.
    void frame();
    void handleEvents();
    // The elapsed milliseconds since the last frame, in seconds, added to the animation clock.
    void advanceClock();
    void update(float deltaTime);
    void render();
    // Whether the window is on screen: not minimised, hidden or fully covered, as its events last said.
    bool canBeSeen() const { return unseenBecause_ == 0; }

    std::string title_;
    int width_;  // the scene's size in scene units
    int height_;
    int pixelWidth_;  // the window's size in pixels, which the presenter's buffers have
    int pixelHeight_;
    float displayScale_ = 1.0f;  // pixels per scene unit
    float pixelDensity_ = 1.0f;  // pixels per window coordinate
    bool running_ = false;
    RunResult result_ = RunResult::Quit;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Uint64 lastFrameTime_ = 0;
    float animationTime_ = 0.0f;
    CircleButton button_;
    float mouseX_ = 0.0f;  // the last pointer position, window coordinates
    float mouseY_ = 0.0f;
    bool pointerInWindow_ = false;
    // Why the window cannot be seen, as SDL's flags: any of minimised, hidden and occluded.
    SDL_WindowFlags unseenBecause_ = 0;
    SceneDamage sceneDamage_;
    std::vector<PixelRect> damage_;  // this frame's, kept to reuse its memory
};
