// The update step: the layout, the button's hover, press and click, and the animation clock.
#include "app/SceneState.h"

#include <SDL3/SDL_mouse.h>

#include <cmath>
#include <optional>
#include <random>

#include "drawing/SceneFit.h"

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

int toInt(double value) {
    return static_cast<int>(std::lround(value));
}

// The keys the button's keyboard model knows; none for every other key.
std::optional<ButtonKeyboard::Key> buttonKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB:
        return ButtonKeyboard::Key::Tab;
    case SDLK_SPACE:
        return ButtonKeyboard::Key::Space;
    case SDLK_RETURN:
        return ButtonKeyboard::Key::Return;
    case SDLK_KP_ENTER:
        return ButtonKeyboard::Key::KeypadEnter;
    default:
        return std::nullopt;
    }
}

}  // namespace

SceneState::SceneState(int width, int height) : layout_{width, height}, width_(width), height_(height) {}

void SceneState::setLayout(const Layout& layout) {
    layout_ = layout;
    width_ = toInt(layout.pixelWidth / layout.displayScale);
    height_ = toInt(layout.pixelHeight / layout.displayScale);
    scale_ = layout.displayScale;
    offsetX_ = 0.0;
    offsetY_ = 0.0;
    if (layout.fitsCanvas) {
        // The canvas in CSS pixels is the scene's size in units when it is not fitted.
        const SceneFit fit = fitSceneToCanvas(width_, height_, layout.displayScale);
        width_ = fit.width;
        height_ = fit.height;
        scale_ = fit.scale;
        offsetX_ = fit.offsetX;
        offsetY_ = fit.offsetY;
    }
    placeButton(button_, width_, height_);
    updateHover();
}

void SceneState::handle(const Input& input) {
    switch (input.kind) {
    case Input::Kind::PointerMotion:
        mouseX_ = input.x;
        mouseY_ = input.y;
        pointerInWindow_ = true;
        updateHover();
        break;
    case Input::Kind::PointerLeave:
        // No motion event follows the pointer out of the window, so the glow would otherwise stay.
        pointerInWindow_ = false;
        button_.hovered = false;
        break;
    case Input::Kind::ButtonDown: {
        const bool onButton = input.button == SDL_BUTTON_LEFT && isInsideCircle(toSceneX(input.x), toSceneY(input.y),
                                                                                button_.x, button_.y, button_.radius);
        if (onButton) {
            button_.pressed = true;
        }
        // The pointer is in use: the focus ring goes until the keyboard is used again.
        keyboard_.pointerDown(button_, onButton);
        break;
    }
    case Input::Kind::ButtonUp:
        // A click is a press and a release both on the button; a release anywhere ends the press.
        if (input.button == SDL_BUTTON_LEFT) {
            if (button_.pressed &&
                isInsideCircle(toSceneX(input.x), toSceneY(input.y), button_.x, button_.y, button_.radius)) {
                randomizeColor(button_);
            }
            button_.pressed = false;
        }
        // Once a finger has lifted no pointer is left over the button, and no motion will come to say so.
        if (input.touch) {
            pointerInWindow_ = false;
            button_.hovered = false;
        }
        break;
    case Input::Kind::KeyDown:
        if (const auto key = buttonKey(input.key)) {
            keyboard_.keyDown(button_, *key, input.repeat);
        }
        break;
    case Input::Kind::KeyUp:
        if (const auto key = buttonKey(input.key); key && keyboard_.keyUp(button_, *key)) {
            randomizeColor(button_);
        }
        break;
    case Input::Kind::WindowFocusGained:
    case Input::Kind::WindowFocusLost:
        keyboard_.windowFocus(button_, input.kind == Input::Kind::WindowFocusGained);
        break;
    }
}

void SceneState::focusFromClient(bool focused) {
    keyboard_.clientFocus(button_, focused);
}

void SceneState::holdFromClient(bool held) {
    keyboard_.clientHold(button_, held);
}

void SceneState::click() {
    randomizeColor(button_);
}

void SceneState::startClock(Uint64 ticks) {
    lastFrameTime_ = ticks;
}

void SceneState::setPreferences(const LookPreferences& preferences) {
    preferences_ = preferences;
    button_.moreContrast = preferences.moreContrast;
}

void SceneState::tick(Uint64 ticks) {
    const float deltaTime = static_cast<float>(ticks - lastFrameTime_) / 1000.0f;
    lastFrameTime_ = ticks;
    // Less motion: the scene pauses rather than slows, since slower motion is still motion, and it is
    // decoration that tells nothing. The ticks are still taken, so it resumes from where it stood.
    if (!preferences_.reduceMotion) {
        update(deltaTime);
    }
}

void SceneState::update(float deltaTime) {
    // The clock is kept inside the animation's loop so that float rounding never makes frame steps uneven or
    // stops the clock on a long run.
    animationTime_ = static_cast<float>(
        std::fmod(static_cast<double>(animationTime_) + static_cast<double>(deltaTime), animationLoopSeconds));
}

Frame SceneState::frame() const {
    return {width_, height_, scale_, animationTime_, button_, offsetX_, offsetY_, layout_.coarsePointer};
}

void SceneState::updateHover() {
    button_.hovered =
        pointerInWindow_ && isInsideCircle(toSceneX(mouseX_), toSceneY(mouseY_), button_.x, button_.y, button_.radius);
}

// In single precision, as the pointer's coordinates come: with no offset exactly what it was before fitting.
float SceneState::toSceneX(float windowX) const {
    return (windowX * layout_.pixelDensity - static_cast<float>(offsetX_)) / static_cast<float>(scale_);
}

float SceneState::toSceneY(float windowY) const {
    return (windowY * layout_.pixelDensity - static_cast<float>(offsetY_)) / static_cast<float>(scale_);
}
