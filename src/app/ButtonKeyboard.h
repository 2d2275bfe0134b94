// The button from the keyboard, as a browser treats a focused button: Tab and Shift+Tab give it the
// keyboard focus (it is the only control, so it keeps it), Space, Return and keypad Enter press it while
// held and click it on release, and the focus ring shows only after keyboard use, never after a click (the
// :focus-visible rule). The focus goes with the window's keyboard focus and comes back with it. Plain state
// over the button's record, with no SDL in it: App turns SDL's events into these calls.
#pragma once

#include <optional>

#include "drawing/Scene.h"

class ButtonKeyboard {
public:
    enum class Key { Tab, Space, Return, KeypadEnter };

    // A key went down; a key's repeats change nothing.
    void keyDown(CircleButton& button, Key key, bool repeat);
    // A key came up; true when that release clicks the button.
    bool keyUp(CircleButton& button, Key key);
    // A pointer button went down, on the button or elsewhere: the pointer is in use now, so the ring goes;
    // a press on the button gives it the focus too, as a click on a page's button does.
    void pointerDown(CircleButton& button, bool onButton);
    // The window lost or regained the keyboard focus: the button's focus and ring go and come back with it,
    // and a key press under way ends without a click.
    void windowFocus(CircleButton& button, bool gained);
    // Something outside the window's keys moved the focus onto the button or off it (a page's own button
    // element, which the browser gives the keyboard): the focus and its ring go with it, as after Tab, and a
    // key press under way ends without a click.
    void clientFocus(CircleButton& button, bool focused);
    // Whether that element is held down (a Space held on it): the button shows pressed while it has the
    // focus, as under a key of the window's own. The element's own click comes apart, on its release.
    void clientHold(CircleButton& button, bool held);

private:
    std::optional<Key> held_;  // the activation key pressing the button
    bool windowFocused_ = true;
    bool focusedBeforeLoss_ = false;
    bool ringBeforeLoss_ = false;
};
