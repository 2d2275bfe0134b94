// SDL events pushed into SDL's own queue, as the window system would deliver them, for App's event handling.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

inline void push(SDL_Event event) {
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

inline void pushKey(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.key = key;
    e.key.down = down;
    e.key.repeat = repeat;
    push(e);
}

inline void pushQuit() {
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    push(e);
}

// `which` is the mouse's id: SDL_TOUCH_MOUSEID for the mouse events SDL makes of a touch.
inline void pushMotion(float x, float y, SDL_MouseID which = 0) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

inline void pushButton(bool down, Uint8 button, float x, float y, SDL_MouseID which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.which = which;
    e.button.button = button;
    e.button.down = down;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

inline SDL_Event windowEvent(SDL_EventType type, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// A resize as SDL reports it: the new size in window coordinates, then in pixels (the same at density 1).
inline void pushResize(int width, int height, float pixelDensity = 1.0f) {
    SDL_Event e{};
    e.type = SDL_EVENT_WINDOW_RESIZED;
    e.window.data1 = width;
    e.window.data2 = height;
    push(e);
    e.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    e.window.data1 = static_cast<int>(width * pixelDensity);
    e.window.data2 = static_cast<int>(height * pixelDensity);
    push(e);
}
