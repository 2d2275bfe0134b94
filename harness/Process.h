// Child processes for the tests, the benchmarks and the picture tool: the real executable with its standard
// error and output collected, and the servers of a window system session (X server, window manager,
// compositor) with their output thrown away. Every program the harness starts goes through this one class.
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

    // What becomes of the child's standard output and error.
    enum class Output {
        Collected,   // both read back, returned by wait()
        OutputOnly,  // standard output read back (readLine), standard error thrown away
        Discarded,   // both thrown away: a server that runs for the whole session
    };
    // What the child's environment starts from, before `extraEnvironment` is laid over it.
    enum class Inherit {
        ParentEnvironment,
        Nothing,  // a server of a session of its own, which must not reach the caller's display
    };

    // `program` is looked up on PATH when it holds no slash. The child's environment is the parent's (or an
    // empty one) with `extraEnvironment` laid over it; a name given twice takes its last value. With
    // Output::Discarded and an `errorLog`, the child's standard error goes to that file instead: a server's
    // own account of why it stopped.
    ChildProcess(const std::string& program, const Environment& extraEnvironment,
                 const std::vector<std::string>& arguments = {}, Output output = Output::Collected,
                 Inherit inherit = Inherit::ParentEnvironment, const std::string& errorLog = {});
    ~ChildProcess();  // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the child was started and has not been waited for yet; the pid is -1 otherwise.
    bool running() const { return pid_ > 0; }
    // Whether a child not yet waited for has ended. It stays a zombie, so wait() still returns its status.
    bool hasEnded() const;
    int pid() const { return pid_; }
    // True once the child has installed a handler for `signal` (read from /proc), polling up to the timeout.
    bool waitUntilHandling(int signal, int timeoutMs) const;
    // The processor time the child has used so far, all its threads, user and system; 0 once it has ended.
    double cpuSeconds() const;
    // Signals the child; does nothing once it has been waited for or when it never started.
    void sendSignal(int signal) const;
    // One line of the child's standard output, without its end, read as it comes; "" after the timeout.
    std::string readLine(int timeoutMs);
    // Waits for the child to end, killing it after the timeout. What it wrote before it ended is read until
    // the pipes close or the same deadline passes, whichever comes first: a grandchild that inherited a pipe
    // and keeps it open does not hold the caller past its deadline.
    ProcessResult wait(int timeoutMs);
    // For a server that did not get ready: ends it if it still runs, and says how it ended, with the last of
    // what it wrote to its error log.
    std::string endAndReport();
    // Asks the child to end (SIGTERM) and waits for it, killing it after the timeout.
    void stop(int timeoutMs = 5000);

private:
    int pid_ = -1;
    int errorPipe_ = -1;
    int outputPipe_ = -1;
    std::string pendingOutput_;  // read by readLine beyond the line it returned
    std::string errorLog_;
};
