// Child processes for tests of the real executable, built on posix_spawn.
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const Environment& extraEnvironment,
                           const std::vector<std::string>& arguments) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const auto& [name, value] : extraEnvironment) {
            overridden = overridden || entry.rfind(name + "=", 0) == 0;
        }
        if (!overridden) {
            entries.push_back(entry);
        }
    }
    // A name given twice takes its last value.
    for (size_t i = 0; i < extraEnvironment.size(); ++i) {
        const auto& [name, value] = extraEnvironment[i];
        bool givenLater = false;
        for (size_t j = i + 1; j < extraEnvironment.size(); ++j) {
            givenLater = givenLater || extraEnvironment[j].first == name;
        }
        if (!givenLater && value != unset) {
            entries.push_back(name + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int errors[2], output[2];
    if (pipe2(errors, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    close(output[1]);
    errorPipe_ = errors[0];
    outputPipe_ = output[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {errorPipe_, outputPipe_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool ChildProcess::waitUntilHandling(int signal, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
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

void ChildProcess::sendSignal(int signal) const { kill(pid_, signal); }

ProcessResult ChildProcess::wait(int timeoutMs) {
    ProcessResult result;
    if (pid_ <= 0) {
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool ended = false;
    char buffer[4096];
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid_, SIGKILL);
        }
        // Both pipes are drained while the child runs, so a chatty child never blocks on a full pipe.
        pollfd fds[2] = {{errorPipe_, POLLIN, 0}, {outputPipe_, POLLIN, 0}};
        if (poll(fds, 2, 20) > 0) {
            for (int i = 0; i < 2; ++i) {
                const ssize_t n = (fds[i].revents & POLLIN) ? read(fds[i].fd, buffer, sizeof buffer) : 0;
                if (n > 0) {
                    (i == 0 ? result.standardError : result.standardOutput).append(buffer, static_cast<size_t>(n));
                }
            }
        }
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
    }
    ssize_t n;
    while ((n = read(errorPipe_, buffer, sizeof buffer)) > 0) {
        result.standardError.append(buffer, static_cast<size_t>(n));
    }
    while ((n = read(outputPipe_, buffer, sizeof buffer)) > 0) {
        result.standardOutput.append(buffer, static_cast<size_t>(n));
    }
    pid_ = -1;
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
