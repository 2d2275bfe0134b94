// The application's lifecycle and its frame loop, written in the order a frame runs: the loops, the events,
// then the frame itself (clock, damage, drawing, present).
#include "app/App.h"

#include <cmath>
#include <iostream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/WindowIcon.h"
#include "app/WindowPlacement.h"
#include "drawing/SceneFit.h"
#include "platform/DisplayConnection.h"
#include "platform/SoftwareGl.h"
#include "platform/X11ErrorGuard.h"
#include "platform/X11Visibility.h"

namespace {

// What SDL reports as a scale, or 1 where it cannot say (0 is its failure value).
float scaleOrOne(float scale) {
    return scale > 0.0f ? scale : 1.0f;
}

#ifdef __EMSCRIPTEN__
// A page's canvas takes whatever size the page gives it: the scene is fitted into it.
constexpr bool inPage = true;
// CSS's own test of the main pointer, which the page's text follows too: coarse on a phone or a tablet.
// clang-format off
EM_JS(int, mainPointerIsCoarse, (), { return matchMedia("(pointer: coarse)").matches ? 1 : 0; });
// clang-format on
bool mainPointerIsAFinger() {
    return mainPointerIsCoarse() == 1;
}
#else
constexpr bool inPage = false;
bool mainPointerIsAFinger() {
    return false;
}
#endif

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

// The pointer's and the keys' events as the update step takes them; positions come from the events
// themselves, never from SDL's own pointer state.
std::optional<Input> inputFrom(const SDL_Event& event) {
    using Kind = Input::Kind;
    switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
        return Input{.kind = Kind::PointerMotion, .x = event.motion.x, .y = event.motion.y};
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
        return Input{.kind = Kind::PointerLeave};
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        // SDL makes a touch into mouse events of its own id.
        return Input{.kind = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN ? Kind::ButtonDown : Kind::ButtonUp,
                     .x = event.button.x,
                     .y = event.button.y,
                     .button = event.button.button,
                     .touch = event.button.which == SDL_TOUCH_MOUSEID};
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        return Input{.kind = event.type == SDL_EVENT_KEY_DOWN ? Kind::KeyDown : Kind::KeyUp,
                     .key = event.key.key,
                     .repeat = event.key.repeat};
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
        return Input{.kind = Kind::WindowFocusGained};
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        return Input{.kind = Kind::WindowFocusLost};
    default:
        return std::nullopt;
    }
}

}  // namespace

App::App(const std::string& title, int width, int height) : title_(title), scene_(width, height) {}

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
    window_ =
        SDL_CreateWindow(title_.c_str(), toInt(scene_.width() * contentScale), toInt(scene_.height() * contentScale),
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (window_ == nullptr) {
        std::cerr << "Failed to create window: " << SDL_GetError() << std::endl;
        return false;
    }
    // No smaller than the layout needs, at the desktop's scale, and inside the display's usable area, and off
    // another running Lumivane's window: a smaller screen gets a smaller window, which shows less of the
    // scene, still drawn at the display's scale.
    const SceneSize minimum = minimumSceneSize();
    minimumWindowSize_ = {toInt(minimum.width * contentScale), toInt(minimum.height * contentScale)};
    placeWindow(window_, minimumWindowSize_);
    int pixelWidth = scene_.width();
    int pixelHeight = scene_.height();
    SDL_GetWindowSizeInPixels(window_, &pixelWidth, &pixelHeight);
    // Places the button at the window's size; its radius is the record's own.
    updateLayout(pixelWidth, pixelHeight);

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
    placeWindow(window_, minimumWindowSize_);
    // Screen readers see the window from here on; where none can be reached this is a stand-in.
    accessibility_ = createAccessibility(window_);

#ifdef SDL_PLATFORM_WINDOWS
    // While the user drags the window's border or title bar, Windows runs a loop of its own and the frame
    // loop waits inside SDL_PollEvent until the mouse is released. SDL sends the new size and, from a timer
    // in that loop, exposures: drawing from here keeps the frames coming at the new size meanwhile.
    SDL_AddEventWatch(drawDuringModalLoop, this);
#endif

    running_ = true;
    scene_.startClock(SDL_GetTicks());
    return true;
}

bool App::createRenderers() {
    // SDL picks the render driver, except that without a GPU driver its GL pick gives way to its software one.
    sdlRenderer_ = createCheapestRenderer(window_);
    if (sdlRenderer_ == nullptr) {
        std::cerr << "Failed to create SDL renderer: " << SDL_GetError() << std::endl;
        return false;
    }
    // A withdrawn or wholly covered X11 window reaches the loop as hidden or occluded (the GL renderer may
    // have made the X window anew, which must ask for visibility events again).
    watchX11Visibility(window_);

    const Layout& layout = scene_.layout();
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, layout.pixelWidth, layout.pixelHeight);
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

// --- The three loops, each calling frame() ---------------------------------------------------------------

RunResult App::run() {
    // The flag is tested only here, so the iteration that sees a quit still updates, renders and sleeps.
    while (running_) {
        handleEvents();
        frame();
        if (canBeSeen()) {
            SDL_Delay(16);
        } else if (running_) {
            // Nothing is drawn until the window system says something: the window back, a resize, a quit.
            // The event stays queued for the next frame, and the clock goes on by the ticks in between. An
            // accessibility bridge still answers its clients meanwhile, so the wait ends in time for it.
            const int limitMs = accessibility_ != nullptr ? accessibility_->idleWaitLimitMs() : -1;
            if (limitMs < 0) {
                SDL_WaitEvent(nullptr);
            } else {
                SDL_WaitEventTimeout(nullptr, limitMs);
            }
        }
    }
    return result_;
}

std::optional<RunResult> App::step() {
    handleEvents();
    frame();
    if (running_) {
        return std::nullopt;
    }
    return result_;
}

bool SDLCALL App::drawDuringModalLoop(void* userdata, SDL_Event* event) {
    App& app = *static_cast<App*>(userdata);
    switch (event->type) {
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        // The same event still reaches handleEvents() later, which finds the layout already at that size.
        app.updateLayout(event->window.data1, event->window.data2);
        break;
    case SDL_EVENT_WINDOW_EXPOSED:
        app.frame();
        break;
    default:
        break;
    }
    return true;
}

// --- One frame: the events, then the frame itself -----------------------------------------------------------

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
            int w = scene_.layout().pixelWidth;
            int h = scene_.layout().pixelHeight;
            SDL_GetWindowSizeInPixels(window_, &w, &h);
            updateLayout(w, h);
            updateMinimumSize();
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
        default:
            break;
        }
        if (const std::optional<Input> input = inputFrom(event)) {
            scene_.handle(*input);
        }
    }
}

void App::updateLayout(int pixelWidth, int pixelHeight) {
    scene_.setLayout({pixelWidth, pixelHeight, scaleOrOne(SDL_GetWindowDisplayScale(window_)),
                      scaleOrOne(SDL_GetWindowPixelDensity(window_)), inPage, inPage && mainPointerIsAFinger()});
    // No presenter yet during start-up, and none left after a lost device could not be replaced.
    if (renderer_ != nullptr) {
        renderer_->resize(pixelWidth, pixelHeight);
    }
}

void App::updateMinimumSize() {
    // Scene units to window coordinates: pixels per unit over pixels per window coordinate.
    const SceneSize minimum = minimumSceneSize();
    const float windowPerUnit = scene_.layout().displayScale / scene_.layout().pixelDensity;
    const SDL_Point wanted{toInt(minimum.width * windowPerUnit), toInt(minimum.height * windowPerUnit)};
    if (wanted.x == minimumWindowSize_.x && wanted.y == minimumWindowSize_.y) {
        return;
    }
    minimumWindowSize_ = wanted;
    placeWindow(window_, minimumWindowSize_);
    // A window below its new minimum has just grown: this frame is drawn at its new size.
    int w = scene_.layout().pixelWidth;
    int h = scene_.layout().pixelHeight;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w != scene_.layout().pixelWidth || h != scene_.layout().pixelHeight) {
        updateLayout(w, h);
    }
}

void App::frame() {
    scene_.tick(SDL_GetTicks());
    updateAccessibility();
    render();
}

void App::updateAccessibility() {
    if (accessibility_ == nullptr) {
        return;
    }
    // A click a client asked for is the button's own click, applied here rather than inside the bridge.
    for (int clicks = accessibility_->poll(); clicks > 0; --clicks) {
        scene_.click();
    }
    // Where a page gives the keyboard to a button element of its own, that element's focus is the button's.
    if (const std::optional<bool> focused = accessibility_->focusFromClient()) {
        scene_.focusFromClient(*focused);
    }
    scene_.holdFromClient(accessibility_->holdsButton());
    scene_.setPreferences({accessibility_->reduceMotion(), accessibility_->moreContrast()});
    // The circle's box in window coordinates, which the pointer's events and the window system speak, through
    // the scene's place and scale (a page may fit the scene into its canvas).
    const CircleButton& b = scene_.button();
    const Frame frame = scene_.frame();
    const float density = scene_.layout().pixelDensity;
    const float toWindow = static_cast<float>(frame.scale) / density;
    const auto size = [&](double sceneUnits) { return static_cast<float>(sceneUnits) * toWindow; };
    const float left = static_cast<float>(frame.offsetX) / density + size(b.x - b.radius);
    const float top = static_cast<float>(frame.offsetY) / density + size(b.y - b.radius);
    accessibility_->update({{left, top, size(2 * b.radius), size(2 * b.radius)}, b.focused});
}

void App::render() {
    // No presenter after a lost device that could not be replaced, on the loop's last iteration; and
    // nothing to draw for a window nobody can see.
    if (renderer_ == nullptr || !canBeSeen()) {
        return;
    }
    const Frame frame = scene_.frame();
    // Only what can differ from the frame last drawn is drawn and uploaded (src/drawing/Damage.h).
    damage_.handTo(*renderer_, frame);
    cairo_t* cr = renderer_->beginFrame();
    // No context after a rebuild that failed at the SDL or the Cairo surface: skip the frame until a resize
    // succeeds.
    if (cr == nullptr) {
        return;
    }
    drawFrame(cr, frame);
    renderer_->endFrame();
}

void App::quit() {
#ifdef SDL_PLATFORM_WINDOWS
    SDL_RemoveEventWatch(drawDuringModalLoop, this);
#endif
    // The bridge reads the window: it stops telling clients about it first.
    accessibility_.reset();
    releaseRenderers();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    SDL_Quit();
}
