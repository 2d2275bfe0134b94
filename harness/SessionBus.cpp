// The private session bus: a dbus-daemon of the harness's own in a folder the session folders' rules make.
#include "harness/SessionBus.h"

#include <fstream>
#include <vector>

#include "harness/WindowSystem.h"

PrivateSessionBus::PrivateSessionBus(bool withServices) : folder_(sessionFolder("a11y")) {
    if (folder_.empty()) {
        return;
    }
    std::vector<std::string> arguments{"--session", "--nofork", "--print-address=1"};
    if (!withServices) {
        const std::string config = folder_ + "/bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder_
                              << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
                                 "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                 "</busconfig>\n";
        arguments = {"--config-file=" + config, "--nofork", "--print-address=1"};
    }
    daemon_ = std::make_unique<ChildProcess>(
        "dbus-daemon",
        ChildProcess::Environment{{"PATH", searchPath()}, {"HOME", folder_}, {"XDG_RUNTIME_DIR", folder_}}, arguments,
        ChildProcess::Output::OutputOnly, ChildProcess::Inherit::Nothing);
    address_ = daemon_->readLine(5000);
}

PrivateSessionBus::~PrivateSessionBus() {
    daemon_.reset();
    // The accessibility bus it started ends on its own a moment later, removing its socket as it goes.
    removeSessionFolder(folder_);
}

ChildProcess::Environment PrivateSessionBus::programEnvironment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"AT_SPI_BUS_ADDRESS", ChildProcess::unset}};
}
