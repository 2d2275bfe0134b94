// Test access to the private parts of App and its update step: the phases of one frame, and the state they
// leave.
#pragma once

#include "app/App.h"
#include "harness/CerrCapture.h"
#include "harness/RendererPeer.h"

struct AppTestPeer {
    static void handleEvents(App& app) { app.handleEvents(); }
    static void update(App& app, float deltaTime) { app.scene_.update(deltaTime); }
    static void render(App& app) { app.render(); }
    static bool running(const App& app) { return app.running_; }
    // Lets run() be entered again after a test has ended it once.
    static void keepRunning(App& app) { app.running_ = true; }
    static CircleButton& button(App& app) { return app.scene_.button_; }
    static float& animationTime(App& app) { return app.scene_.animationTime_; }
    static Frame frame(const App& app) { return app.scene_.frame(); }
    // The update step's clock, set where a run would take long to bring it.
    static float& animationTime(SceneState& scene) { return scene.animationTime_; }
    static Renderer* presenter(App& app) { return app.renderer_.get(); }
    static SDL_Window* window(App& app) { return app.window_; }
    static SDL_Renderer* sdlRenderer(App& app) { return app.sdlRenderer_; }
};
