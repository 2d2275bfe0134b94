// The application's lifecycle and frame loop, and the button's hover, press and click handling.
#include "app/App.h"

#include <cmath>
#include <iostream>
#include <random>

#include "app/X11ErrorGuard.h"

namespace {

bool isInsideCircle(double px, double py, double cx, double cy, double radius) {
    const double dx = px - cx;
    const double dy = py - cy;
    return dx * dx + dy * dy <= radius * radius;
}

void randomizeColor(CircleButton& btn) {
    // Seeded once per process; every channel stays at or above 0.3 so the button never turns dark.
    static std::random_device device;
    static std::mt19937 generator(device());
    static std::uniform_real_distribution<double> channel(0.3, 1.0);
    btn.r = channel(generator);
    btn.g = channel(generator);
    btn.b = channel(generator);
}

}  // namespace

App::App(const std::string& title, int width, int height) : title_(title), width_(width), height_(height) {}

App::~App() { quit(); }

bool App::init() {
    // The application id names the window to the desktop (X11 WM_CLASS, the Wayland app_id), which matches
    // it to the installed desktop entry and icon. Metadata only: a failure here changes nothing else.
    SDL_SetAppMetadata(title_.c_str(), LUMIVANE_VERSION, LUMIVANE_APP_ID);

    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::cerr << "Failed to initialize SDL: " << SDL_GetError() << std::endl;
        return false;
    }
    // Closing the window under a window manager must not end the program with an X error (a race SDL's
    // X11 driver has until its 3.4 series).
    guardAgainstX11FrameRace();

    // Hidden until it can be drawn: the SDL renderer may rebuild the window for its driver (GL does), and a
    // window created visible would flash once and leave window managers holding a window that is gone.
    window_ = SDL_CreateWindow(title_.c_str(), width_, height_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        std::cerr << "Failed to create window: " << SDL_GetError() << std::endl;
        return false;
    }

    if (!createRenderers()) {
        return false;
    }

    if (!SDL_ShowWindow(window_)) {
        std::cerr << "Failed to show window: " << SDL_GetError() << std::endl;
        return false;
    }

    running_ = true;
    lastFrameTime_ = SDL_GetTicks();

    placeButton(button_, width_, height_);
    button_.radius = 60;
    return true;
}

bool App::createRenderers() {
    // Null lets SDL pick the render driver.
    sdlRenderer_ = SDL_CreateRenderer(window_, nullptr);
    if (sdlRenderer_ == nullptr) {
        std::cerr << "Failed to create SDL renderer: " << SDL_GetError() << std::endl;
        return false;
    }

    renderer_ = std::make_unique<Renderer>(sdlRenderer_, width_, height_);
    if (!renderer_->init()) {
        std::cerr << "Failed to initialize Cairo renderer" << std::endl;
        return false;
    }
    return true;
}

void App::releaseRenderers() {
    // The presenter borrows the SDL renderer, which draws into the window: release in that order.
    renderer_.reset();
    if (sdlRenderer_ != nullptr) {
        SDL_DestroyRenderer(sdlRenderer_);
        sdlRenderer_ = nullptr;
    }
}

bool App::run() {
    // The flag is tested only here, so the iteration that sees a quit still updates, renders and sleeps.
    while (running_) {
        handleEvents();

        const Uint64 currentTime = SDL_GetTicks();
        const float deltaTime = static_cast<float>(currentTime - lastFrameTime_) / 1000.0f;
        lastFrameTime_ = currentTime;

        update(deltaTime);
        render();
        SDL_Delay(16);
    }
    return !rendererLost_;
}

void App::quit() {
    releaseRenderers();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    SDL_Quit();
}

void App::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_EVENT_QUIT:
            running_ = false;
            break;
        case SDL_EVENT_KEY_DOWN:
            if (event.key.key == SDLK_ESCAPE) {
                running_ = false;
            }
            break;
        case SDL_EVENT_WINDOW_RESIZED:
            width_ = event.window.data1;
            height_ = event.window.data2;
            // No presenter is left only after a lost device could not be replaced; the loop is ending then.
            if (renderer_ != nullptr) {
                renderer_->resize(width_, height_);
            }
            placeButton(button_, width_, height_);
            break;
        case SDL_EVENT_RENDER_DEVICE_RESET:
            // SDL has recovered the device and freed every texture's contents: build the buffers again.
            if (renderer_ != nullptr) {
                renderer_->rebuild();
            }
            break;
        case SDL_EVENT_RENDER_DEVICE_LOST:
            // The device is gone for good: start a new SDL renderer and presenter, or stop rather than run blind.
            releaseRenderers();
            if (!createRenderers()) {
                releaseRenderers();
                rendererLost_ = true;
                running_ = false;
            }
            break;
        case SDL_EVENT_MOUSE_MOTION:
            // Positions come from the events themselves, never from SDL's own pointer state.
            mouseX_ = event.motion.x;
            mouseY_ = event.motion.y;
            button_.hovered = isInsideCircle(mouseX_, mouseY_, button_.x, button_.y, button_.radius);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (event.button.button == SDL_BUTTON_LEFT &&
                isInsideCircle(event.button.x, event.button.y, button_.x, button_.y, button_.radius)) {
                button_.pressed = true;
            }
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            // A click is a press and a release both on the button; a release anywhere ends the press.
            if (event.button.button == SDL_BUTTON_LEFT) {
                if (button_.pressed &&
                    isInsideCircle(event.button.x, event.button.y, button_.x, button_.y, button_.radius)) {
                    randomizeColor(button_);
                }
                button_.pressed = false;
            }
            break;
        default:
            break;
        }
    }
}

void App::update(float deltaTime) {
    // The clock is kept inside the animation's loop so that float rounding never makes frame steps uneven or
    // stops the clock on a long run.
    animationTime_ = static_cast<float>(
        std::fmod(static_cast<double>(animationTime_) + static_cast<double>(deltaTime), animationLoopSeconds));
}

void App::render() {
    // No presenter after a lost device that could not be replaced, on the loop's last iteration.
    if (renderer_ == nullptr) {
        return;
    }
    cairo_t* cr = renderer_->beginFrame();
    // No drawing surface exists after a failed rebuild: skip the frame until a resize succeeds.
    if (cr == nullptr) {
        return;
    }
    drawFrame(cr, width_, height_, animationTime_, button_);
    renderer_->endFrame();
}
