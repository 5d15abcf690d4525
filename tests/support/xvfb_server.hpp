// A private X server for the window tests: Xvfb on a display number it
// picks itself (so parallel tests never collide), plus the environment
// WebKitGTK needs to run there as root and inside a network namespace.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace sondrel::testing {

class XvfbServer {
public:
    XvfbServer() {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_fds[0]);
            // The server ends with the test process, also when the test
            // ends by _exit, and holds none of the test's other descriptors
            // (a death test waits for its pipe to close).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != pipe_fds[1]) close(fd);
            }
            const std::string fd = std::to_string(pipe_fds[1]);
            // -noreset: a server that resets when its last client leaves
            // drops a client connecting meanwhile, as the program started
            // while a test looks for its window (each look a short client).
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_fds[1]);
        std::string number;
        char c = 0;
        while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(pipe_fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A temporary HOME and runtime directory, and the settings that let WebKit
// run its web process here (root, no user namespaces in CI).
class WindowTestEnvironment {
public:
    explicit WindowTestEnvironment(const std::string& display) {
        // Under TMPDIR, which then points inside this folder: a death test's
        // child process, which runs the test again and ends without running
        // destructors, makes its folder inside ours, and ours goes with it.
        std::string pattern = (std::filesystem::temp_directory_path() / "sondrel-window-test-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (made != nullptr) home_ = made;
        std::filesystem::create_directories(home_ + "/runtime");
        std::filesystem::permissions(home_ + "/runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(home_ + "/tmp");
        if (const char* previous = getenv("TMPDIR")) previous_tmpdir_ = previous;
        setenv("TMPDIR", (home_ + "/tmp").c_str(), 1);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home_ + "/runtime").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
        setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
    }
    ~WindowTestEnvironment() {
        if (previous_tmpdir_) {
            setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }
    WindowTestEnvironment(const WindowTestEnvironment&) = delete;
    WindowTestEnvironment& operator=(const WindowTestEnvironment&) = delete;

    const std::string& home() const { return home_; }

private:
    std::string home_;
    std::optional<std::string> previous_tmpdir_;
};

}  // namespace sondrel::testing
