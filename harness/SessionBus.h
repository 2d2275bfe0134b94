// A D-Bus session bus of a test's own, for the checks that talk to the program as a screen reader would.
#pragma once

#include <memory>
#include <string>

#include "harness/Process.h"

// A session bus in a runtime folder of its own, where the AT-SPI bus launcher and the registry are started
// on demand by D-Bus activation; they end when the bus does. Without the system's services (the policy of
// Debian's session.conf, no service folders) it is a session bus on which no accessibility bus can be
// started, as on a machine without at-spi2-core.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(bool withServices = true);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus did not start.
    const std::string& address() const { return address_; }
    // The bus's runtime folder, XDG_RUNTIME_DIR of the accessibility bus it starts.
    const std::string& folder() const { return folder_; }
    // The program's environment on this bus: the session bus given, and no accessibility bus of the caller's.
    ChildProcess::Environment programEnvironment() const;

private:
    std::string folder_;
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};
