// Runs a program as a child process with extra environment variables, collecting its standard error and
// exit status, for tests of the real executable.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int exitStatus = -1;  // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string standardError;
    std::string standardOutput;
};

class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    ChildProcess(const std::string& program, const Environment& extraEnvironment,
                 const std::vector<std::string>& arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    // True once the child has installed a handler for `signal` (read from /proc), polling up to the timeout.
    bool waitUntilHandling(int signal, int timeoutMs) const;
    void sendSignal(int signal) const;
    // Waits for the child to end, killing it after the timeout.
    ProcessResult wait(int timeoutMs);

private:
    int pid_ = -1;
    int errorPipe_ = -1;
    int outputPipe_ = -1;
};
