// The harness's own child processes and sessions, where a fault would hurt more than one test: a signal
// sent to a pid that is gone, a wait held by a grandchild, descriptors lost on a failed start, a server
// that ends unseen or without a word of why, and sessions started in environments a test run may have.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/Patience.h"
#include "harness/Process.h"
#include "harness/WaylandSession.h"
#include "harness/XSession.h"

// This program is linked with --wrap=kill: every kill() the harness makes comes here first. One with a pid
// below 1 (the caller's process group, or every process the caller may signal: as root, all of them) is
// recorded and never made.
namespace {
std::vector<int> refusedKills;
}

extern "C" int __real_kill(pid_t pid, int signal);
extern "C" int __wrap_kill(pid_t pid, int signal) {
    if (pid < 1) {
        refusedKills.push_back(pid);
        errno = EPERM;
        return -1;
    }
    return __real_kill(pid, signal);
}

namespace {

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(ChildProcess, SignalsOnlyAChildThatIsStillThere) {
    refusedKills.clear();
    {
        ChildProcess ended("/bin/true", {});
        EXPECT_EQ(ended.wait(10000).exitStatus, 0);
        EXPECT_FALSE(ended.running());
        ended.sendSignal(SIGTERM);
        EXPECT_FALSE(ended.waitUntilHandling(SIGTERM, 50));
        ended.stop(100);
    }
    {
        ChildProcess never("/nonexistent/lumivane-test-program", {});
        EXPECT_FALSE(never.running());
        never.sendSignal(SIGTERM);
        EXPECT_EQ(never.wait(1000).exitStatus, -1);
    }
    EXPECT_TRUE(refusedKills.empty()) << refusedKills.size() << " kill() calls with a pid below 1";
    // The guard lets a running child's signal through.
    ChildProcess sleeper("/bin/sleep", {}, {"30"});
    ASSERT_TRUE(sleeper.running());
    sleeper.sendSignal(SIGTERM);
    EXPECT_EQ(sleeper.wait(10000).signal, SIGTERM);
}

TEST(ChildProcess, WaitEndsByItsDeadlineWhenAGrandchildHoldsThePipes) {
    // The shell ends at once; its background sleep keeps both pipes open for a minute. (wait() stretches
    // its deadline by LUMIVANE_TIMEOUT_SCALE, and so does the bound here.)
    ChildProcess child("/bin/sh", {}, {"-c", "sleep 60 & echo $!; echo ended >&2"});
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = child.wait(1000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, patient(std::chrono::milliseconds(20000)));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "ended\n");
    const int grandchild = std::atoi(result.standardOutput.c_str());
    ASSERT_GT(grandchild, 1) << result.standardOutput;
    kill(grandchild, SIGKILL);
}

TEST(ChildProcess, AStartThatRunsOutOfDescriptorsLeavesNoneOpen) {
    // The limit leaves room for the first pipe and not the second.
    std::vector<int> free;
    for (int fd = 0; free.size() < 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            free.push_back(fd);
        }
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int before = openDescriptors();
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(free[1] + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    bool started = false;
    {
        ChildProcess child("/bin/true", {});
        started = child.running();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(started);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ChildProcess, ReadsStandardOutputLineByLineWhileTheChildRuns) {
    ChildProcess child("/bin/sh", {{"GREETING", "first"}}, {"-c", "echo $GREETING; echo second; exec sleep 30"},
                       ChildProcess::Output::OutputOnly);
    EXPECT_EQ(child.readLine(10000), "first");
    EXPECT_EQ(child.readLine(10000), "second");
    EXPECT_EQ(child.readLine(100), "");
    child.stop();
}

// A session's servers run with nothing of the caller's environment and their output thrown away, so when one
// does not get ready, what it wrote to its error log and how it ended are all the test can say.
TEST(ChildProcess, AServerThatEndsIsSeenAtOnceAndReportsWhatItSaid) {
    std::filesystem::create_directories(LUMIVANE_TEST_OUTPUT_DIR);
    const std::string log = std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/harness-server-" + std::to_string(getpid());
    ChildProcess ends("/bin/sh", {}, {"-c", "echo first >&2; echo 'cannot open display' >&2; exit 3"},
                      ChildProcess::Output::Discarded, ChildProcess::Inherit::Nothing, log + "-ends.log");
    const auto deadline = std::chrono::steady_clock::now() + patient(std::chrono::milliseconds(20000));
    while (!ends.hasEnded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ended but not yet waited for: its status is still there to read.
    EXPECT_TRUE(ends.hasEnded());
    EXPECT_TRUE(ends.running());
    EXPECT_EQ(ends.endAndReport(), "exited with status 3, its standard error: first\ncannot open display");
    EXPECT_FALSE(ends.running());
    EXPECT_FALSE(ends.hasEnded());

    ChildProcess hangs("/bin/sleep", {}, {"30"}, ChildProcess::Output::Discarded, ChildProcess::Inherit::Nothing,
                       log + "-hangs.log");
    EXPECT_FALSE(hangs.hasEnded());
    EXPECT_EQ(hangs.endAndReport(), "still running, ended now, nothing on its standard error");
    EXPECT_FALSE(hangs.running());
}

// A server inherits nothing of the caller's environment but the CPU qemu-user emulates, where a run under
// emulation names one; on qemu's default CPU the server would run at half the speed of the rest.
TEST(ChildProcess, AChildThatInheritsNothingKeepsOnlyTheEmulatedCpu) {
    const char* saved = std::getenv("QEMU_CPU");
    const std::string cpu = saved ? saved : "cortex-a72";
    setenv("QEMU_CPU", cpu.c_str(), 1);
    setenv("LUMIVANE_HARNESS_PROBE", "inherited", 1);
    ChildProcess env("/usr/bin/env", {{"GIVEN", "yes"}}, {}, ChildProcess::Output::Collected,
                     ChildProcess::Inherit::Nothing);
    const ProcessResult result = env.wait(20000);
    unsetenv("LUMIVANE_HARNESS_PROBE");
    if (saved == nullptr) {
        unsetenv("QEMU_CPU");
    }
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines;
    std::istringstream output(result.standardOutput);
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"GIVEN=yes", "QEMU_CPU=" + cpu})) << result.standardOutput;
}

TEST(Sessions, X11WithAWindowManagerStartsWithNoPathSet) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    unsetenv("PATH");
    bool started = false;
    {
        XSession session(XSession::WindowManager::Openbox);
        started = session.started();
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(started);
}

TEST(Sessions, X11AnnouncesTheXftDpiItIsGiven) {
    XSession session(XSession::Options{XSession::WindowManager::None, 192});
    ASSERT_TRUE(session.started());
    const std::string resources = session.capture("xprop -root RESOURCE_MANAGER");
    EXPECT_NE(resources.find("Xft.dpi:\\t192"), std::string::npos) << resources;
}

// The session's X server takes only clients that show its cookie: another local user, who cannot read the
// session's folder, cannot watch the screen or send input. A client with the cookie is let in.
TEST(Sessions, X11RefusesAClientWithoutItsCookie) {
    XSession session;
    ASSERT_TRUE(session.started());
    struct Row {
        const char* what;
        std::string authority;
        bool connects;
    };
    const std::string stranger = std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/no-such-authority";
    for (const Row& row :
         {Row{"with the session's cookie", session.authority(), true}, Row{"without a cookie", stranger, false}}) {
        const std::string command = "XAUTHORITY='" + row.authority + "' DISPLAY=" + session.display() +
                                    " xprop -root _NET_SUPPORTED >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()) == 0, row.connects) << row.what;
    }
    EXPECT_EQ(std::filesystem::status(session.authority()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A server of the session (AT-SPI's bus launcher, say) still removing its own sockets while the session
// folder is removed: the folder still goes, and nothing is thrown from a destructor.
TEST(SessionFolder, GoesWhileTheSessionsServersStillRemoveTheirOwnFiles) {
    constexpr int files = 400;
    for (int round = 0; round < 10; ++round) {
        const std::string folder = sessionFolder("harness");
        ASSERT_FALSE(folder.empty());
        const std::string own = folder + "/at-spi";
        std::filesystem::create_directory(own);
        for (int i = 0; i < files; ++i) {
            std::ofstream(own + "/" + std::to_string(i));
        }
        std::thread server([&] {
            for (int i = files - 1; i >= 0; --i) {
                unlink((own + "/" + std::to_string(i)).c_str());
            }
            rmdir(own.c_str());
        });
        EXPECT_NO_THROW(removeSessionFolder(folder)) << "round " << round;
        server.join();
        EXPECT_FALSE(std::filesystem::exists(folder)) << "round " << round;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

TEST(Sessions, WaylandScalesItsOutputAsAsked) {
    WaylandSession session(WaylandSession::Options{WaylandSession::Choice::BySdl, 2});
    ASSERT_TRUE(session.started());
    // The whole output as grim sees it: its logical 1280x1024 at two device pixels each.
    std::string variables;
    for (const auto& [name, value] : session.programEnvironment()) {
        if (value != ChildProcess::unset) {
            variables += name + "='" + value + "' ";
        }
    }
    std::filesystem::create_directories(LUMIVANE_TEST_OUTPUT_DIR);
    const std::string file =
        std::string(LUMIVANE_TEST_OUTPUT_DIR) + "/harness-output-" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(std::system((variables + "grim " + file + " 2>/dev/null").c_str()), 0);
    cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
    std::filesystem::remove(file);
    EXPECT_EQ(cairo_image_surface_get_width(picture), 2560);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 2048);
    cairo_surface_destroy(picture);
}

}  // namespace
