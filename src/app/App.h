// The application shell: owns the window, the SDL renderer and the Cairo presenter, runs the frame loop and
// keeps the state of the one interactive round button.
#pragma once

#include <SDL3/SDL.h>

#include <memory>
#include <string>

#include "drawing/Scene.h"
#include "renderer/Renderer.h"

class App {
public:
    App(const std::string& title, int width, int height);
    ~App();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts SDL, opens the window and its renderer, builds the presenter and places the button.
    bool init();
    // The frame loop: events, clock, drawing, a fixed 16 ms sleep. Returns true once a quit was asked for,
    // false when the render device was lost and no new SDL renderer and presenter could be built.
    bool run();
    // Releases whatever init() created, in reverse order, and shuts SDL down; safe on a half-built App.
    void quit();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    // Lets the tests step one frame's phases on their own and look at the state they leave.
    friend struct AppTestPeer;

    // Creates the SDL renderer over the window and the presenter over it, printing the failing step's line.
    bool createRenderers();
    void releaseRenderers();

    void handleEvents();
    void update(float deltaTime);
    void render();

    std::string title_;
    int width_;
    int height_;
    bool running_ = false;
    bool rendererLost_ = false;  // a lost render device could not be replaced
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Uint64 lastFrameTime_ = 0;
    float animationTime_ = 0.0f;
    CircleButton button_;
    float mouseX_ = 0.0f;
    float mouseY_ = 0.0f;
};
