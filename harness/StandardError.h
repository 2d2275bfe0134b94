// Reads a run's standard error for the program's own failure lines. Everything else there (Mesa's EGL and GL
// loaders probing for a driver, a driver's or SDL's warnings) depends on the machine and its libraries'
// versions, not on the program, and does not decide whether a run went well: the program's own lines and
// its exit status do.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/DisplayConnection.h"

// Whether a line is one the program writes when something fails: the start-up, presenter and rebuild
// failures ("Failed to ..."), a lost render device or display, a window past the presenter's cap ("The
// window's ... pixels are more than the presenter holds"), and the command line's and output's errors
// ("lumivane: ...", with its hint). Each of the program's messages begins a line of its own.
inline bool isProgramFailureLine(const std::string& line) {
    static const std::string starts[] = {
        "Failed to ", "The render device was lost", displayLostMessage,
        "lumivane: ", "Try 'lumivane --help'",      "The window's ",
    };
    for (const std::string& start : starts) {
        if (line.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Success when no line of `standardError` is one of the program's failure lines, whatever else it holds.
// The first such line fails, named in the message with all of standard error.
inline testing::AssertionResult noProgramFailureLines(const std::string& standardError) {
    std::istringstream lines(standardError);
    std::string line;
    while (std::getline(lines, line)) {
        if (isProgramFailureLine(line)) {
            return testing::AssertionFailure()
                   << "the program's failure line \"" << line << "\"; all of standard error:\n"
                   << standardError;
        }
    }
    return testing::AssertionSuccess();
}
