// The installed program itself: without a display it fails to start with
// its message and a non-zero status; under Xvfb it shows its window, its
// web process runs with the options the program gives it, and it ends with
// status 0 soon after its window gets the window manager's close request.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/quiet_links.hpp"
#include "shell/x_windows.hpp"
#include "support/file_text.hpp"
#include "support/xvfb_server.hpp"
#include "webview/web_process_environment.hpp"

namespace sondrel {
namespace {

struct Started {
    pid_t pid = -1;
    int stderr_fd = -1;
};

// Starts the program with the current environment minus `unset`, its
// standard error on a pipe, in a process group of its own, so that the
// test can end it together with WebKit's helper processes (which share
// that pipe).
Started start_program(const std::vector<const char*>& unset) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (const char* name : unset) unsetenv(name);
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        execl(SONDREL_APP_PROGRAM, SONDREL_APP_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    return Started{pid, pipe_fds[0]};
}

// What the program wrote to standard error until every writer closed the
// pipe, or until 30 s have passed: a helper process that lingers must not
// hold the test.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// Ends the program and its helper processes: asked first, then forced
// when it has not gone within 10 s.
void stop_program(pid_t pid) {
    kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            kill(-pid, SIGKILL);  // helpers still in the group
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ProgramStartTest, WithoutADisplayItFailsToStart) {
    Started program = start_program({"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_GT(program.pid, 0);
    const std::string errors = read_all(program.stderr_fd);
    int status = 0;
    waitpid(program.pid, &status, 0);
    EXPECT_EQ(errors.rfind("Halvoria Sondrel failed to start: ", 0), 0U) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

// The environments of WebKit's web processes in the program's process group,
// each as its NUL-separated "NAME=value" entries.
std::vector<std::string> web_process_environments(pid_t group) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string stat = testing::read_file_text(entry.path() / "stat");
        // "pid (comm) state ppid pgrp ...": the name may hold spaces, so
        // the fields are counted from its closing parenthesis.
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        if (stat.substr(open + 1, close - open - 1).rfind("WebKitWebProces", 0) != 0) continue;
        int process_group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %d", &process_group) != 1) continue;
        if (process_group == group) found.push_back(testing::read_file_text(entry.path() / "environ"));
    }
    return found;
}

// Each entry of an environment ends with a NUL, so one that is whole
// follows either the start or another entry's NUL.
bool has_entry(const std::string& environment, const std::string& wanted) {
    using namespace std::string_literals;
    return ("\0"s + environment).find("\0"s + wanted + "\0"s) != std::string::npos;
}

// Waits up to `limit` for the program to end; its wait status, or nothing.
std::optional<int> ended_within(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST(ProgramStartTest, UnderXvfbItShowsItsWindowAndEndsWhenItIsClosed) {
    testing::XvfbServer xvfb;
    if (!xvfb.running()) GTEST_SKIP() << "Xvfb could not be started";
    testing::WindowTestEnvironment environment(xvfb.display());
    testing::write_quiet_links_config(environment.home());
    const std::string title = "Halvoria Sondrel";

    Started program = start_program({webview::kScriptCollectorOption});
    ASSERT_GT(program.pid, 0);
    bool shown = false;
    bool still_running = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
            still_running = false;
            break;
        }
        shown = testing::window_shown(xvfb.display(), title);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The page's script engine collects its whole heap each time: without
    // that, a page with silent instruments grows for hours.
    const std::vector<std::string> web_processes =
        shown ? web_process_environments(program.pid) : std::vector<std::string>{};
    // Closed as a window manager closes it; the program then ends by itself
    // within seconds (10 s is far beyond that).
    const bool close_requested = shown && testing::request_close(xvfb.display(), title);
    const std::optional<int> ended =
        close_requested ? ended_within(program.pid, std::chrono::seconds(10)) : std::nullopt;
    if (ended) {
        kill(-program.pid, SIGKILL);  // helpers still in the group
    } else if (still_running) {
        stop_program(program.pid);
    } else {
        kill(-program.pid, SIGKILL);  // helpers left behind
    }
    const std::string errors = read_all(program.stderr_fd);
    EXPECT_TRUE(still_running) << errors;
    EXPECT_TRUE(shown) << errors;
    ASSERT_FALSE(web_processes.empty()) << "no web process in the program's process group";
    const std::string wanted = std::string(webview::kScriptCollectorOption) + "=" + webview::kScriptCollectorValue;
    for (const std::string& web_process : web_processes) EXPECT_TRUE(has_entry(web_process, wanted)) << wanted;
    EXPECT_TRUE(close_requested) << "the window could not be sent its close request";
    ASSERT_TRUE(ended) << "the program went on after its window was closed\n" << errors;
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << "wait status " << *ended << "\n" << errors;
}

}  // namespace
}  // namespace sondrel
