// A guard against one race in SDL 3.2's X11 driver: when a window manager destroys the frame it had put
// around the window (as it does while the window closes), SDL may still ask X to translate coordinates
// relative to that frame, and Xlib's default error handler ends the program for it.
#pragma once

// XErrorEvent as <X11/Xlib.h> lays it out, so that neither the guard nor its users need the X11 headers.
struct XErrorEventFields {
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};

// Under SDL's X11 driver, installs an Xlib error handler that lets exactly that error (BadWindow from
// XTranslateCoordinates) pass and hands every other error to the handler it replaces. Installed once per
// process; does nothing under other video drivers. True when the guard is in place.
bool guardAgainstX11FrameRace();
