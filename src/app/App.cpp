// The application's lifecycle and frame loop, and the button's hover, press and click handling.
#include "app/App.h"

#include <cmath>
#include <iostream>
#include <random>

#include "app/WindowIcon.h"
#include "app/WindowPlacement.h"
#include "platform/DisplayConnection.h"
#include "platform/X11ErrorGuard.h"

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

// What SDL reports as a scale, or 1 where it cannot say (0 is its failure value).
float scaleOrOne(float scale) {
    return scale > 0.0f ? scale : 1.0f;
}

int toInt(double value) {
    return static_cast<int>(std::lround(value));
}

// Why a window cannot be seen after one of its events, kept as SDL keeps its own flags: a minimised window
// comes back when restored, maximised or shown, a hidden one when shown, a covered one when exposed.
SDL_WindowFlags unseenAfter(SDL_EventType event, SDL_WindowFlags unseen) {
    switch (event) {
    case SDL_EVENT_WINDOW_MINIMIZED:
        return unseen | SDL_WINDOW_MINIMIZED;
    case SDL_EVENT_WINDOW_RESTORED:
    case SDL_EVENT_WINDOW_MAXIMIZED:
        return unseen & ~SDL_WINDOW_MINIMIZED;
    case SDL_EVENT_WINDOW_HIDDEN:
        return unseen | SDL_WINDOW_HIDDEN;
    case SDL_EVENT_WINDOW_SHOWN:
        return unseen & ~(SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED);
    case SDL_EVENT_WINDOW_OCCLUDED:
        return unseen | SDL_WINDOW_OCCLUDED;
    case SDL_EVENT_WINDOW_EXPOSED:
        return unseen & ~SDL_WINDOW_OCCLUDED;
    default:
        return unseen;
    }
}

}  // namespace

App::App(const std::string& title, int width, int height)
    : title_(title), width_(width), height_(height), pixelWidth_(width), pixelHeight_(height) {}

App::~App() {
    quit();
}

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
    // A lost X server ends the program with one line of its own rather than Xlib's.
    reportLostX11Display();

    // The scene's size at the desktop's scale: a display set to 200 % (X11's Xft.dpi 192, Windows' scaling)
    // asks for windows twice as large in window coordinates. Wayland and macOS say 1 here and give the
    // window more pixels instead, through its pixel density.
    const float contentScale = scaleOrOne(SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay()));

    // Hidden until it can be drawn: the SDL renderer may rebuild the window for its driver (GL does), and a
    // window created visible would flash once and leave window managers holding a window that is gone.
    // High pixel density: the window's buffers get every pixel the display has, not a stretched fraction.
    window_ = SDL_CreateWindow(title_.c_str(), toInt(width_ * contentScale), toInt(height_ * contentScale),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (window_ == nullptr) {
        std::cerr << "Failed to create window: " << SDL_GetError() << std::endl;
        return false;
    }
    // Inside the display's usable area, and off another running Lumivane's window: a smaller window shows
    // less of the scene, still drawn at the display's scale.
    placeWindow(window_);
    SDL_GetWindowSizeInPixels(window_, &pixelWidth_, &pixelHeight_);
    updateLayout(pixelWidth_, pixelHeight_);

    if (!createRenderers()) {
        return false;
    }
    // After the renderer, which may have built the window anew. An icon the window system does not take
    // changes nothing else.
    setWindowIcon(window_);

    if (!SDL_ShowWindow(window_)) {
        std::cerr << "Failed to show window: " << SDL_GetError() << std::endl;
        return false;
    }
    // An X11 window manager frames the window only once it is shown: fitted again with its decorations. A
    // change of size reaches the loop as a resize.
    placeWindow(window_);

#ifdef SDL_PLATFORM_WINDOWS
    // While the user drags the window's border or title bar, Windows runs a loop of its own and the frame
    // loop waits inside SDL_PollEvent until the mouse is released. SDL sends the new size and, from a timer
    // in that loop, exposures: drawing from here keeps the frames coming at the new size meanwhile.
    SDL_AddEventWatch(drawDuringModalLoop, this);
#endif

    running_ = true;
    lastFrameTime_ = SDL_GetTicks();

    // updateLayout() has placed the button at the window's size; the radius is the record's own.
    button_.radius = 60;
    return true;
}

bool SDLCALL App::drawDuringModalLoop(void* userdata, SDL_Event* event) {
    App& app = *static_cast<App*>(userdata);
    switch (event->type) {
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        // The same event still reaches handleEvents() later, which finds the layout already at that size.
        app.updateLayout(event->window.data1, event->window.data2);
        break;
    case SDL_EVENT_WINDOW_EXPOSED:
        app.advanceClock();
        app.render();
        break;
    default:
        break;
    }
    return true;
}

bool App::createRenderers() {
    // Null lets SDL pick the render driver.
    sdlRenderer_ = SDL_CreateRenderer(window_, nullptr);
    if (sdlRenderer_ == nullptr) {
        std::cerr << "Failed to create SDL renderer: " << SDL_GetError() << std::endl;
        return false;
    }

    renderer_ = std::make_unique<Renderer>(sdlRenderer_, pixelWidth_, pixelHeight_);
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

RunResult App::run() {
    // The flag is tested only here, so the iteration that sees a quit still updates, renders and sleeps.
    while (running_) {
        frame();
        if (canBeSeen()) {
            SDL_Delay(16);
        } else if (running_) {
            // Nothing is drawn until the window system says something: the window back, a resize, a quit.
            // The event stays queued for the next frame, and the clock goes on by the ticks in between.
            SDL_WaitEvent(nullptr);
        }
    }
    return result_;
}

std::optional<RunResult> App::step() {
    frame();
    if (running_) {
        return std::nullopt;
    }
    return result_;
}

void App::frame() {
    handleEvents();
    advanceClock();
    render();
}

void App::advanceClock() {
    const Uint64 currentTime = SDL_GetTicks();
    const float deltaTime = static_cast<float>(currentTime - lastFrameTime_) / 1000.0f;
    lastFrameTime_ = currentTime;
    update(deltaTime);
}

void App::quit() {
#ifdef SDL_PLATFORM_WINDOWS
    SDL_RemoveEventWatch(drawDuringModalLoop, this);
#endif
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
            // SDL's Wayland driver ends a broken connection with a quit event as if the user had asked.
            if (waylandDisplayLost()) {
                result_ = RunResult::DisplayLost;
            }
            running_ = false;
            break;
        case SDL_EVENT_KEY_DOWN:
            if (event.key.key == SDLK_ESCAPE) {
                running_ = false;
            }
            break;
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
            // SDL sends this after every resize and alone when only the density changes (the window moved to
            // an output of another scale); the buffers follow it, never the size in window coordinates.
            updateLayout(event.window.data1, event.window.data2);
            break;
        case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED: {
            // The event carries no sizes: ask the window.
            int w = pixelWidth_;
            int h = pixelHeight_;
            SDL_GetWindowSizeInPixels(window_, &w, &h);
            updateLayout(w, h);
            break;
        }
        case SDL_EVENT_WINDOW_MINIMIZED:
        case SDL_EVENT_WINDOW_RESTORED:
        case SDL_EVENT_WINDOW_MAXIMIZED:
        case SDL_EVENT_WINDOW_HIDDEN:
        case SDL_EVENT_WINDOW_SHOWN:
        case SDL_EVENT_WINDOW_OCCLUDED:
        case SDL_EVENT_WINDOW_EXPOSED:
            unseenBecause_ = unseenAfter(static_cast<SDL_EventType>(event.type), unseenBecause_);
            break;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            // No motion event follows the pointer out of the window, so the glow would otherwise stay.
            pointerInWindow_ = false;
            button_.hovered = false;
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
                result_ = RunResult::RendererLost;
                running_ = false;
            }
            break;
        case SDL_EVENT_MOUSE_MOTION:
            // Positions come from the events themselves, never from SDL's own pointer state.
            mouseX_ = event.motion.x;
            mouseY_ = event.motion.y;
            pointerInWindow_ = true;
            updateHover();
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (event.button.button == SDL_BUTTON_LEFT &&
                isInsideCircle(toScene(event.button.x), toScene(event.button.y), button_.x, button_.y,
                               button_.radius)) {
                button_.pressed = true;
            }
            break;
        case SDL_EVENT_MOUSE_BUTTON_UP:
            // A click is a press and a release both on the button; a release anywhere ends the press.
            if (event.button.button == SDL_BUTTON_LEFT) {
                if (button_.pressed && isInsideCircle(toScene(event.button.x), toScene(event.button.y), button_.x,
                                                      button_.y, button_.radius)) {
                    randomizeColor(button_);
                }
                button_.pressed = false;
            }
            // SDL makes a touch into mouse events of its own id; once the finger has lifted no pointer is left
            // over the button, and no motion will come to say so.
            if (event.button.which == SDL_TOUCH_MOUSEID) {
                pointerInWindow_ = false;
                button_.hovered = false;
            }
            break;
        default:
            break;
        }
    }
}

void App::updateLayout(int pixelWidth, int pixelHeight) {
    displayScale_ = scaleOrOne(SDL_GetWindowDisplayScale(window_));
    pixelDensity_ = scaleOrOne(SDL_GetWindowPixelDensity(window_));
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    width_ = toInt(pixelWidth / displayScale_);
    height_ = toInt(pixelHeight / displayScale_);
    // No presenter yet during start-up, and none left after a lost device could not be replaced.
    if (renderer_ != nullptr) {
        renderer_->resize(pixelWidth_, pixelHeight_);
    }
    placeButton(button_, width_, height_);
    updateHover();
}

void App::updateHover() {
    button_.hovered =
        pointerInWindow_ && isInsideCircle(toScene(mouseX_), toScene(mouseY_), button_.x, button_.y, button_.radius);
}

float App::toScene(float windowCoordinate) const {
    return windowCoordinate * pixelDensity_ / displayScale_;
}

void App::update(float deltaTime) {
    // The clock is kept inside the animation's loop so that float rounding never makes frame steps uneven or
    // stops the clock on a long run.
    animationTime_ = static_cast<float>(
        std::fmod(static_cast<double>(animationTime_) + static_cast<double>(deltaTime), animationLoopSeconds));
}

void App::render() {
    // No presenter after a lost device that could not be replaced, on the loop's last iteration; and
    // nothing to draw for a window nobody can see.
    if (renderer_ == nullptr || !canBeSeen()) {
        return;
    }
    // Only what can differ from the frame last drawn is drawn and uploaded (src/drawing/Damage.h).
    damage_.clear();
    if (!sceneDamage_.next({width_, height_, displayScale_, animationTime_, button_}, damage_)) {
        renderer_->damageAll();
    }
    for (const PixelRect& r : damage_) {
        renderer_->damage({r.x, r.y, r.w, r.h});
    }
    cairo_t* cr = renderer_->beginFrame();
    // No context after a rebuild that failed at the SDL or the Cairo surface: skip the frame until a resize
    // succeeds.
    if (cr == nullptr) {
        return;
    }
    drawScaledFrame(cr, width_, height_, displayScale_, animationTime_, button_);
    renderer_->endFrame();
}
