// gpsd fed by gpsfake, for the tests that need a real gpsd: gpsfake
// replays an NMEA log through a pseudo-terminal into a gpsd that listens on
// a loopback port of the test's choosing.
//
// gpsfake hands the pseudo-terminal to gpsd through a control socket named
// after its own process id in $TMPDIR, and takes an existing file of that
// name as gpsd being ready. A killed gpsd leaves its socket behind, and
// process ids come round again; gpsfake then adds the device before gpsd
// listens, the addition is lost without a word, and gpsd never sends a
// sentence. So each gpsfake gets a fresh folder of its own as $TMPDIR.
//
// A socket's path holds at most 107 bytes. Under a long $TMPDIR the test's
// own folder is too deep for it, and gpsd, unable to make its socket, again
// never sends a sentence. So the folder is made under /tmp, whatever $TMPDIR
// says; when even that path would be too long, gpsfake is not started and
// the test is told why at once.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "support/file_text.hpp"

extern char** environ;

namespace sondrel::links::testing {

using namespace std::chrono_literals;

// The longest path of gpsfake's control socket in `folder`: process ids
// have at most 7 digits (the kernel's largest pid_max is 4194304).
inline std::string longest_control_socket_path(const std::filesystem::path& folder) {
    return (folder / "gpsfake-4194304.sock").string();
}
inline constexpr std::size_t max_socket_path_bytes = sizeof(sockaddr_un{}.sun_path) - 1;

// gpsfake in its own process group, so that gpsfake and the gpsd it started
// end together with the test.
class GpsFake {
public:
    // `socket_parent` is where the folder for gpsd's control socket is made.
    GpsFake(const std::filesystem::path& work_dir, const std::filesystem::path& log, std::uint16_t port,
            const std::filesystem::path& socket_parent = "/tmp")
        : output_(work_dir / "gpsfake.out") {
        std::string pattern = (socket_parent / "gpsfake-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            problem_ = "could not make a folder for gpsd's control socket: " + pattern + ": " +
                       std::generic_category().message(errno);
            return;
        }
        socket_dir_ = pattern;
        const std::string socket_path = longest_control_socket_path(socket_dir_);
        if (socket_path.size() > max_socket_path_bytes) {
            problem_ = "gpsd's control socket " + socket_path + " would be " + std::to_string(socket_path.size()) +
                       " bytes long; a socket path holds at most " + std::to_string(max_socket_path_bytes);
            return;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const std::string port_text = std::to_string(port);
        // -c: a sentence every 20 ms, so the whole log replays in about a second, again and again.
        std::vector<std::string> arguments{"gpsfake", "-q", "-c", "0.02", "-P", port_text, log.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"TMPDIR=" + socket_dir_.string()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::string_view(*variable).starts_with("TMPDIR=")) continue;
            environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        started_ = posix_spawnp(&pid_, "gpsfake", &actions, &attributes, argv.data(), envp.data()) == 0;
        if (!started_) problem_ = "gpsfake could not be started (package gpsd-clients)";
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    GpsFake(const GpsFake&) = delete;
    GpsFake& operator=(const GpsFake&) = delete;
    ~GpsFake() {
        if (started_) {
            // gpsfake does not always end on SIGTERM; the group is killed.
            ::kill(-pid_, SIGTERM);
            std::this_thread::sleep_for(200ms);
            ::kill(-pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (!socket_dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(socket_dir_, ignored);
        }
    }

    bool started() const { return started_; }
    // Why gpsfake was not started.
    const std::string& problem() const { return problem_; }
    std::string output() const { return sondrel::testing::read_file_text(output_); }

private:
    std::filesystem::path output_;
    std::filesystem::path socket_dir_;
    std::string problem_;
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace sondrel::links::testing
