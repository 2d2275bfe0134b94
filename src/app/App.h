// The application shell: owns the window, the SDL renderer and the Cairo presenter, and runs the frame loop.
// It feeds SDL's events to the update step (src/app/SceneState.h), which holds the scene, the pointer, the
// button and the clock, and hands each frame's record to the damage and to the drawing.
#pragma once

#include <SDL3/SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "app/DamageHandOff.h"
#include "app/SceneState.h"
#include "platform/Accessibility.h"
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
    int getWidth() const { return scene_.width(); }
    int getHeight() const { return scene_.height(); }

private:
    // Lets the tests step one frame's phases on their own and look at the state they leave.
    friend struct AppTestPeer;

    // Creates the SDL renderer over the window and the presenter over it, printing the failing step's line.
    bool createRenderers();
    void releaseRenderers();

    // Takes the window's pixel size and display scale: buffers in pixels, the scene and button in units.
    void updateLayout(int pixelWidth, int pixelHeight);
    // The window's minimum size for the layout at the window's scale, set again when the scale changes.
    void updateMinimumSize();

    // Frames drawn from SDL's event watch while Windows' own loop holds the frame loop (a window drag).
    static bool SDLCALL drawDuringModalLoop(void* userdata, SDL_Event* event);

    // Drains SDL's queue: the loop's own events here, the pointer's and the keys' into the update step.
    void handleEvents();
    // One frame, what every loop calls: the clock advanced to now, assistive tools answered, the damage handed
    // on, the frame drawn and presented.
    void frame();
    // Answers assistive tools, applies the clicks they asked for, and tells them where the button is now.
    void updateAccessibility();
    void render();
    // Whether the window is on screen: not minimised, hidden or fully covered, as its events last said.
    bool canBeSeen() const { return unseenBecause_ == 0; }

    std::string title_;
    bool running_ = false;
    RunResult result_ = RunResult::Quit;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SceneState scene_;
    // What assistive tools are told; made once the window is shown, released before it.
    std::unique_ptr<Accessibility> accessibility_;
    SDL_Point minimumWindowSize_{0, 0};  // window coordinates
    // Why the window cannot be seen, as SDL's flags: any of minimised, hidden and occluded.
    SDL_WindowFlags unseenBecause_ = 0;
    DamageHandOff damage_;
};
