// Runs a program as a child process with extra environment variables, collecting its standard error and
// exit status, for tests of the real executable.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Whether `text` is exactly the given lines, each starting with its expected prefix followed by at least one
// more character when the prefix ends in ": " (where SDL's error text goes).
inline bool linesStartWith(const std::string& text, const std::vector<std::string>& prefixes) {
    size_t at = 0;
    for (const std::string& prefix : prefixes) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos || text.compare(at, prefix.size(), prefix) != 0) {
            return false;
        }
        const bool needsDetail = prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, ": ") == 0;
        if (needsDetail && end == at + prefix.size()) {
            return false;
        }
        at = end + 1;
    }
    return at == text.size();
}

struct ProcessResult {
    int exitStatus = -1;  // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string standardError;
    std::string standardOutput;
};

class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    // As a value in an Environment: the variable is removed rather than set. No real value holds a NUL.
    static inline const std::string unset{"\0unset", 6};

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
