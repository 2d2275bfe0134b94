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
    // The frame loop: events, clock, drawing, a fixed 16 ms sleep, until a quit or a loss ends it.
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

    // One frame: events, clock, drawing.
    void frame();
    void handleEvents();
    void update(float deltaTime);
    void render();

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
};
