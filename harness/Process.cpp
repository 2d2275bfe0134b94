// Child processes for the harness, built on posix_spawn.
#include "harness/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "harness/Patience.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// The parent's environment (or none) with `extra` laid over it, as NAME=value entries. Even a child that
// inherits nothing keeps QEMU_CPU: under qemu-user it names the CPU each program of the run is emulated as,
// and a server left on qemu's default CPU, the slowest to emulate, runs at half the speed of the rest.
std::vector<std::string> environmentWith(const ChildProcess::Environment& extra, ChildProcess::Inherit inherit) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (inherit == ChildProcess::Inherit::Nothing && entry.rfind("QEMU_CPU=", 0) != 0) {
            continue;
        }
        bool overridden = false;
        for (const auto& [name, value] : extra) {
            overridden = overridden || entry.rfind(name + "=", 0) == 0;
        }
        if (!overridden) {
            entries.push_back(entry);
        }
    }
    for (size_t i = 0; i < extra.size(); ++i) {
        const auto& [name, value] = extra[i];
        bool givenLater = false;
        for (size_t j = i + 1; j < extra.size(); ++j) {
            givenLater = givenLater || extra[j].first == name;
        }
        if (!givenLater && value != ChildProcess::unset) {
            entries.push_back(name + "=" + value);
        }
    }
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what the open pipes have, waiting up to `timeoutMs` for the first of it; a pipe at its end is
// closed and set to -1.
void readPipes(int (&fds)[2], std::string* (&texts)[2], int timeoutMs) {
    pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    if (poll(polled, 2, timeoutMs) <= 0) {
        return;
    }
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        if (polled[i].revents == 0) {
            continue;
        }
        const ssize_t n = read(fds[i], buffer, sizeof buffer);
        if (n > 0) {
            texts[i]->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            closeFd(fds[i]);
        }
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const Environment& extraEnvironment,
                           const std::vector<std::string>& arguments, Output output, Inherit inherit,
                           const std::string& errorLog)
    : errorLog_(errorLog) {
    std::vector<std::string> entries = environmentWith(extraEnvironment, inherit);
    std::vector<char*> envp = pointersTo(entries);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(args);

    const bool collectErrors = output == Output::Collected;
    const bool collectOutput = output != Output::Discarded;
    int errors[2] = {-1, -1}, out[2] = {-1, -1};
    if ((collectErrors && pipe2(errors, O_CLOEXEC) != 0) || (collectOutput && pipe2(out, O_CLOEXEC) != 0)) {
        for (int* fd : {&errors[0], &errors[1], &out[0], &out[1]}) {
            closeFd(*fd);
        }
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [pipe, target] : {std::pair{errors, STDERR_FILENO}, std::pair{out, STDOUT_FILENO}}) {
        if (pipe[1] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, pipe[1], target);
        } else if (target == STDERR_FILENO && !errorLog.empty()) {
            posix_spawn_file_actions_addopen(&actions, target, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else {
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        }
    }
    if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    closeFd(errors[1]);
    closeFd(out[1]);
    errorPipe_ = errors[0];
    outputPipe_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    closeFd(errorPipe_);
    closeFd(outputPipe_);
}

bool ChildProcess::hasEnded() const {
    siginfo_t info{};
    return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
}

std::string ChildProcess::endAndReport() {
    const bool ended = hasEnded();
    const ProcessResult result = wait(0);
    const std::string how = !ended                   ? "still running, ended now"
                            : result.exitStatus >= 0 ? "exited with status " + std::to_string(result.exitStatus)
                                                     : "killed by signal " + std::to_string(result.signal);
    std::ifstream file(errorLog_);
    std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    constexpr size_t kept = 600;
    if (said.size() > kept) {
        said = "..." + said.substr(said.size() - kept);
    }
    return said.empty() ? how + ", nothing on its standard error" : how + ", its standard error: " + said;
}

bool ChildProcess::waitUntilHandling(int signal, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(patient(timeoutMs));
    while (pid_ > 0 && Clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0) {
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                if (caught & (1ull << (signal - 1))) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

double ChildProcess::cpuSeconds() const {
    if (pid_ <= 0) {
        return 0;
    }
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields after it are numbers. User time and system
    // time are the 12th and 13th after it, in clock ticks.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) {
            user = std::stoull(field);
        } else if (i == 13) {
            system = std::stoull(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// kill() with a pid of 0 or -1 signals the caller's process group or every process it may signal, which as
// root is every process on the machine.
void ChildProcess::sendSignal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

std::string ChildProcess::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(patient(timeoutMs));
    std::string ignoredErrors;
    int fds[2] = {-1, outputPipe_};
    std::string* texts[2] = {&ignoredErrors, &pendingOutput_};
    size_t end;
    while ((end = pendingOutput_.find('\n')) == std::string::npos && fds[1] >= 0 && Clock::now() < deadline) {
        readPipes(fds, texts, millisecondsUntil(deadline));
    }
    outputPipe_ = fds[1];
    if (end == std::string::npos) {
        return "";
    }
    std::string line = pendingOutput_.substr(0, end);
    pendingOutput_.erase(0, end + 1);
    return line;
}

ProcessResult ChildProcess::wait(int timeoutMs) {
    ProcessResult result;
    if (pid_ <= 0) {
        return result;
    }
    result.standardOutput = std::move(pendingOutput_);
    const auto deadline = Clock::now() + std::chrono::milliseconds(patient(timeoutMs));
    int fds[2] = {errorPipe_, outputPipe_};
    std::string* texts[2] = {&result.standardError, &result.standardOutput};
    int status = 0;
    for (bool ended = false; !ended;) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
        }
        // Both pipes are drained while the child runs, so a chatty child never blocks on a full pipe.
        readPipes(fds, texts, 20);
        const pid_t waited = waitpid(pid_, &status, WNOHANG);
        ended = waited == pid_ || (waited < 0 && errno != EINTR);
    }
    pid_ = -1;
    // What the child wrote is in the pipes already. Until the deadline they are read to their end; past it,
    // only what they still hold (a pipe holds 64 KiB, read here 4 KiB at a time), since a grandchild that
    // inherited one may keep it open and writing.
    while ((fds[0] >= 0 || fds[1] >= 0) && Clock::now() < deadline) {
        readPipes(fds, texts, millisecondsUntil(deadline));
    }
    for (int pass = 0; pass < 32 && (fds[0] >= 0 || fds[1] >= 0); ++pass) {
        readPipes(fds, texts, 0);
    }
    errorPipe_ = fds[0];
    outputPipe_ = fds[1];
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

void ChildProcess::stop(int timeoutMs) {
    sendSignal(SIGTERM);
    wait(timeoutMs);
}
