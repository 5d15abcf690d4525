#include "webview/program_restart.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "text/os_error.hpp"

extern char** environ;

namespace sondrel::webview {

namespace {

Result<std::string> read_program_path() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return Error{os_error_text(errno)};
    path.resize(static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

// Read while the process loads, before anything can move the program: an
// update that swaps the application folder moves this process's own copy
// (and /proc/self/exe with it) to a temporary place that is then deleted,
// while the installed program is at the path this process started from.
const Result<std::string> program_at_start = read_program_path();

}  // namespace

Result<std::string> installed_program_path() { return program_at_start; }

Result<std::vector<std::string>> current_arguments() {
    const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{os_error_text(errno)};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    std::vector<std::string> arguments;
    std::string current;
    for (char c : text) {
        if (c == '\0') {
            arguments.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) arguments.push_back(std::move(current));
    return arguments;
}

Status start_program_again() {
    auto path = installed_program_path();
    if (!path) return std::move(path).take_error();
    auto arguments = current_arguments();
    if (!arguments) return std::move(arguments).take_error();
    if (arguments->empty()) arguments->push_back(*path);

    std::vector<char*> argv;
    argv.reserve(arguments->size() + 1);
    for (auto& argument : *arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int status = posix_spawn(&child, path->c_str(), nullptr, nullptr, argv.data(), environ);
    if (status != 0) return Error{os_error_text(status)};
    return {};
}

}  // namespace sondrel::webview
