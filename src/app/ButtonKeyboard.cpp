// The button's keyboard focus, its ring and its activation keys.
#include "app/ButtonKeyboard.h"

void ButtonKeyboard::keyDown(CircleButton& button, Key key, bool repeat) {
    if (repeat || !windowFocused_) {
        return;
    }
    if (key == Key::Tab) {
        // Forwards or backwards, the only control is the one that gets the focus.
        button.focused = true;
        button.focusRing = true;
        return;
    }
    if (!button.focused || held_) {
        return;
    }
    held_ = key;
    button.keyPressed = true;
    // A key used on a button focused by a click shows where the keyboard is.
    button.focusRing = true;
}

bool ButtonKeyboard::keyUp(CircleButton& button, Key key) {
    if (held_ != key) {
        return false;
    }
    held_.reset();
    button.keyPressed = false;
    return button.focused;
}

void ButtonKeyboard::pointerDown(CircleButton& button, bool onButton) {
    button.focusRing = false;
    if (onButton && windowFocused_) {
        button.focused = true;
    }
}

void ButtonKeyboard::windowFocus(CircleButton& button, bool gained) {
    if (gained == windowFocused_) {
        return;
    }
    windowFocused_ = gained;
    if (!gained) {
        focusedBeforeLoss_ = button.focused;
        ringBeforeLoss_ = button.focusRing;
        held_.reset();
        button.keyPressed = false;
        button.focused = false;
        button.focusRing = false;
    } else {
        button.focused = focusedBeforeLoss_;
        button.focusRing = ringBeforeLoss_;
    }
}

void ButtonKeyboard::clientHold(CircleButton& button, bool held) {
    // A key of the window's own pressing the button is the one that lets it go.
    if (!held_) {
        button.keyPressed = held && button.focused && windowFocused_;
    }
}

void ButtonKeyboard::clientFocus(CircleButton& button, bool focused) {
    if (!focused) {
        held_.reset();
        button.keyPressed = false;
    }
    button.focused = focused;
    button.focusRing = focused;
}
