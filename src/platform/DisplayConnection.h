// How the program notices that the connection to the display went away: under X11, Xlib ends the process
// from inside its I/O error handler; under Wayland, SDL turns the broken connection into a plain quit event.
#pragma once

// The one line the program prints when the display connection is lost, before it ends with status 1.
inline constexpr const char* displayLostMessage = "Lost the connection to the display";

// Under SDL's X11 driver, replaces Xlib's fatal I/O error handler (which prints several lines of its own
// and exits with 1) by one that prints displayLostMessage and exits with 1. Installed once per process;
// does nothing under other video drivers. True when the handler is in place.
bool reportLostX11Display();

// True when SDL's Wayland driver is in use and its connection to the compositor has failed, so that a quit
// event is the compositor going away rather than the user.
bool waylandDisplayLost();
