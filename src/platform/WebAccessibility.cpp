// The browser's bridge to assistive tools: the page's own <button id="button"> (web/index.html), placed,
// unseen, over the drawn button. The browser already tells screen readers about a real button and already
// gives it the keyboard: Tab reaches it, Enter and Space click it. So the bridge only keeps the element over
// the drawn button, names it, counts its clicks for the frame loop, and reports where the focus went, which
// the app shows as its focus ring, and whether a Space holds it down, which the app shows sunk. Window
// coordinates are CSS pixels in a page, relative to the canvas, which sits at the top-left corner of the
// element that holds both.
#include <emscripten.h>

#include "platform/Accessibility.h"

namespace {

// The element's state lives on the page, where its listeners write it. (The bodies are JavaScript, which
// clang-format would take for C++.)
// clang-format off
EM_JS(void, attachPageButton, (const char* name, const char* description), {
    const button = document.getElementById("button");
    if (!button) return;
    button.textContent = UTF8ToString(name);
    const said = document.getElementById(button.getAttribute("aria-describedby"));
    if (said) said.textContent = UTF8ToString(description);
    const state = { clicks: 0, focused: document.activeElement === button, moved: false, held: false };
    Module["lumivaneButton"] = state;
    button.addEventListener("click", () => { state.clicks++; });
    button.addEventListener("focus", () => { state.focused = true; state.moved = true; });
    button.addEventListener("blur", () => { state.focused = false; state.moved = true; state.held = false; });
    // The browser presses a button while a Space is held on it and clicks on the release (Enter clicks at
    // once). The page keeps the program's keyboard handler from seeing those keys, so the document watches
    // them first, on their way down to the element.
    document.addEventListener("keydown", (event) => {
        if (event.target === button && event.key === " ") state.held = true;
    }, true);
    document.addEventListener("keyup", (event) => { if (event.key === " ") state.held = false; }, true);
});

EM_JS(void, placePageButton, (double x, double y, double w, double h), {
    const button = document.getElementById("button");
    if (!button) return;
    Object.assign(button.style, { left: x + "px", top: y + "px", width: w + "px", height: h + "px" });
    button.hidden = false;
});

EM_JS(void, hidePageButton, (), {
    const button = document.getElementById("button");
    if (button) button.hidden = true;
});

EM_JS(int, takePageButtonClicks, (), {
    const state = Module["lumivaneButton"];
    if (!state) return 0;
    const clicks = state.clicks;
    state.clicks = 0;
    return clicks;
});

// 1: the focus came to the element, 0: it left, -1: it has not moved since the last call.
EM_JS(int, takePageButtonFocus, (), {
    const state = Module["lumivaneButton"];
    if (!state || !state.moved) return -1;
    state.moved = false;
    return state.focused ? 1 : 0;
});

EM_JS(int, pageButtonHeld, (), {
    const state = Module["lumivaneButton"];
    return state && state.held ? 1 : 0;
});

// A media query's answer, from a list kept per query: it follows the user's setting as it changes.
EM_JS(int, pageMatches, (const char* query), {
    const text = UTF8ToString(query);
    const lists = Module["lumivaneMedia"] || (Module["lumivaneMedia"] = {});
    const list = lists[text] || (lists[text] = matchMedia(text));
    return list.matches ? 1 : 0;
});
// clang-format on

bool sameBox(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

class WebAccessibility final : public Accessibility {
public:
    WebAccessibility() { attachPageButton(accessibleButtonName, accessibleButtonDescription); }
    ~WebAccessibility() override { hidePageButton(); }
    WebAccessibility(const WebAccessibility&) = delete;
    WebAccessibility& operator=(const WebAccessibility&) = delete;

    void update(const AccessibleButton& button) override {
        // The page's layout is touched only when the drawn button has moved or changed size.
        if (placed_ && sameBox(button.bounds, bounds_)) {
            return;
        }
        placed_ = true;
        bounds_ = button.bounds;
        placePageButton(bounds_.x, bounds_.y, bounds_.w, bounds_.h);
    }

    int poll() override { return takePageButtonClicks(); }

    std::optional<bool> focusFromClient() override {
        const int moved = takePageButtonFocus();
        if (moved < 0) {
            return std::nullopt;
        }
        return moved == 1;
    }

    bool holdsButton() override { return pageButtonHeld() == 1; }

    bool reduceMotion() const override { return pageMatches("(prefers-reduced-motion: reduce)") == 1; }
    bool moreContrast() const override { return pageMatches("(prefers-contrast: more)") == 1; }

    // A page's frames are the browser's to call; the program never waits idle.
    int idleWaitLimitMs() const override { return -1; }

private:
    bool placed_ = false;
    SDL_FRect bounds_{0, 0, 0, 0};
};

}  // namespace

std::unique_ptr<Accessibility> createAccessibility(SDL_Window*) {
    return std::make_unique<WebAccessibility>();
}
