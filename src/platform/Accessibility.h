// What the window tells assistive tools (screen readers, magnifiers, voice control) about its one control.
// The app speaks to this small interface alone; the platform's bridge lives behind it (ATK with atk-bridge
// on Linux), and where no bridge is built a stand-in that does nothing takes its place.
#pragma once

#include <SDL3/SDL.h>

#include <memory>
#include <optional>

// The button as assistive tools see it, in window coordinates (SDL's, those of its pointer events).
struct AccessibleButton {
    SDL_FRect bounds;  // the button circle's bounding box
    bool focused;      // keyboard focus is on the button
};

// What the button is called and what it does, as assistive tools read them out.
inline constexpr const char* accessibleButtonName = "Change colour";
inline constexpr const char* accessibleButtonDescription = "Gives the button a new random colour";

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // After each update step: the button's place and focus. What changed since the last call is announced.
    virtual void update(const AccessibleButton& button) = 0;
    // Answers the clients' pending requests without blocking, and returns how many times they asked for the
    // button's default action (a click) since the last call; the frame loop applies those as clicks.
    virtual int poll() = 0;
    // Where a client has moved the keyboard focus since the last call: true onto the button, false off it,
    // nothing when no client moved it. The frame loop takes it as it takes Tab, ring included. A screen
    // reader moves it onto the button (ATK's grabFocus, MSAA's accSelect with SELFLAG_TAKEFOCUS); only a
    // host that gives the keyboard to an element of its own (a page's button) moves it off.
    virtual std::optional<bool> focusFromClient() { return std::nullopt; }
    // Whether a client holds the button down as a key held on it would (a page's button under a held Space,
    // which the browser clicks on its release): the frame loop shows the button sunk meanwhile, and the
    // click still comes through poll().
    virtual bool holdsButton() { return false; }
    // What the user has asked of every program's look, where the platform says: less motion (the scene
    // then holds still), more contrast (the button's label then reads on its face at 4.5:1).
    virtual bool reduceMotion() const { return false; }
    virtual bool moreContrast() const { return false; }
    // The longest the idle wait may block, in milliseconds, so that clients still get their answers while
    // the window is unseen; -1 for no limit.
    virtual int idleWaitLimitMs() const = 0;
};

// The stand-in: tells nobody anything, and nobody asks.
class NoAccessibility final : public Accessibility {
public:
    void update(const AccessibleButton&) override {}
    int poll() override { return 0; }
    int idleWaitLimitMs() const override { return -1; }
};

// The platform's bridge for `window`, or the stand-in where there is none or no assistive tools can be
// reached; never fails and prints nothing.
std::unique_ptr<Accessibility> createAccessibility(SDL_Window* window);
