// Two network namespaces joined by a veth pair, made by a test and gone
// with it: "near" (192.168.77.2/24, default route via the far end) and
// "far" (192.168.77.1/24). Each namespace is held by a sleeping process
// that the test starts in it and kills at the end, so nothing is named in
// /run/netns and concurrent runs cannot collide. Needs root (CI runs the
// tests as root inside `unshare -n`); without it the namespaces are not
// made and `ready()` says so.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace sondrel::links::testing {

// Runs a program and waits for it; true when it exited with 0. Its output
// goes to the test's output.
inline bool run_program(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class NamespacePair {
public:
    static constexpr const char* near_address = "192.168.77.2";
    static constexpr const char* far_address = "192.168.77.1";
    static constexpr std::uint32_t far_address_number = 0xc0a84d01;

    NamespacePair() {
        if (::geteuid() != 0) return;
        near_ = hold_namespace();
        far_ = hold_namespace();
        if (near_ < 0 || far_ < 0) return;
        const std::string near = std::to_string(near_);
        const std::string far = std::to_string(far_);
        ready_ = in_near({"ip", "link", "set", "lo", "up"}) && in_far({"ip", "link", "set", "lo", "up"}) &&
                 in_near({"ip", "link", "add", "dsc-near", "type", "veth", "peer", "name", "dsc-far", "netns", far}) &&
                 in_near({"ip", "addr", "add", std::string(near_address) + "/24", "dev", "dsc-near"}) &&
                 in_far({"ip", "addr", "add", std::string(far_address) + "/24", "dev", "dsc-far"}) &&
                 in_near({"ip", "link", "set", "dsc-near", "up"}) && in_far({"ip", "link", "set", "dsc-far", "up"}) &&
                 in_near({"ip", "route", "add", "default", "via", far_address});
    }
    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;
    ~NamespacePair() {
        release(near_);
        release(far_);
    }

    bool ready() const { return ready_; }
    std::string near_path() const { return "/proc/" + std::to_string(near_) + "/ns/net"; }
    std::string far_path() const { return "/proc/" + std::to_string(far_) + "/ns/net"; }

private:
    // A sleeping process in a network namespace of its own.
    static pid_t hold_namespace() {
        std::vector<std::string> arguments{"unshare", "--net", "sleep", "600"};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), environ) != 0) return -1;
        // unshare replaces itself with sleep once the namespace exists: wait
        // until the process's namespace differs from ours.
        for (int tries = 0; tries < 500; ++tries) {
            if (namespace_id("/proc/" + std::to_string(pid) + "/ns/net") != namespace_id("/proc/self/ns/net")) {
                return pid;
            }
            ::usleep(2000);
        }
        release(pid);
        return -1;
    }

    static std::string namespace_id(const std::string& path) {
        char target[64] = {};
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
    }

    static void release(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    bool in_namespace(pid_t holder, std::vector<std::string> command) const {
        std::vector<std::string> arguments{"nsenter", "--target", std::to_string(holder), "--net", "--"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return run_program(std::move(arguments));
    }
    bool in_near(std::vector<std::string> command) const { return in_namespace(near_, std::move(command)); }
    bool in_far(std::vector<std::string> command) const { return in_namespace(far_, std::move(command)); }

    pid_t near_ = -1;
    pid_t far_ = -1;
    bool ready_ = false;
};

// Moves the calling thread into the network namespace at `path`; sockets it
// opens afterwards live there.
inline bool enter_network_namespace(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

}  // namespace sondrel::links::testing
