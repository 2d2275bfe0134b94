// Tells the program's own standard error from the graphics stack's. Mesa's EGL and GL loaders write warnings
// to the same stream while they probe for a driver (on Debian 14 it tries the Vulkan-backed zink first and
// says so when there is no Vulkan device), and what they print depends on the machine, not on the program.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Success when every line of `standardError` is empty or one of the graphics stack's: the program itself
// printed nothing. Any other line fails, named in the message. Only the prefixes Mesa's loaders are seen to
// print are let through, so an SDL line or one of the program's own never passes as noise.
inline testing::AssertionResult onlyGraphicsStackLines(const std::string& standardError) {
    static const char* const stackPrefixes[] = {
        "libEGL warning: ",     // libEGL's driver probing ("failed to get driver name for fd -1")
        "MESA: error: ZINK: ",  // zink giving up for want of a Vulkan driver; Mesa goes on to the next
    };
    std::istringstream lines(standardError);
    std::string line;
    while (std::getline(lines, line)) {
        bool fromStack = line.empty();
        for (const char* prefix : stackPrefixes) {
            fromStack = fromStack || line.rfind(prefix, 0) == 0;
        }
        if (!fromStack) {
            return testing::AssertionFailure()
                   << "a line not of the graphics stack's: \"" << line << "\"; all of standard error:\n"
                   << standardError;
        }
    }
    return testing::AssertionSuccess();
}
