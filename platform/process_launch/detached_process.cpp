/*
 * Starts a program the caller does not wait for. The file actions put /dev/null on descriptors 0
 * to 2 and close every descriptor from 3 up. posix_spawnp then finds the program on PATH and
 * passes this process's environment, and a GLib child watch is added for the child. FileActions
 * ties the actions object to the function's scope, so once it is initialized it is destroyed on
 * every return.
 */
#include "process_launch/detached_process.hpp"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <unistd.h>

#include "text/os_error.hpp"

extern char** environ;

namespace sondrel::platform {

namespace {

// Owns the file actions of one spawn.
class FileActions {
public:
    // ok_ records whether init succeeded. destroy runs only then, and start_detached checks ok()
    // before adding any action.
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

void child_ended(GPid pid, gint /*status*/, gpointer /*data*/) { g_spawn_close_pid(pid); }

}  // namespace

Status start_detached(const std::string& program, const std::vector<std::string>& arguments) {
    FileActions actions;
    if (!actions.ok()) return Error{last_os_error_text()};
    int failed = 0;
    // Each action is added only while all earlier ones succeeded. failed keeps the first nonzero
    // error number, which becomes the error text.
    failed = failed != 0 ? failed : posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    failed = failed != 0 ? failed : posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    failed = failed != 0 ? failed : posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    // The actions run in order in the child, so the close from 3 upward comes after the three
    // /dev/null opens.
    failed = failed != 0 ? failed : posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (failed != 0) return Error{os_error_text(failed)};

    std::vector<char*> argv;
    // argv holds the program name, each argument and the null terminator: arguments.size() + 2
    // entries. The const_casts only meet posix_spawnp's char* parameters.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp returns its error number rather than setting errno, so that value is turned
    // into text.
    const int spawned = posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (spawned != 0) return Error{os_error_text(spawned)};
    // GLib reaps the child as soon as it ends (its worker thread takes the
    // SIGCHLD); the callback only releases the watch's record.
    g_child_watch_add(pid, child_ended, nullptr);
    return {};
}

}  // namespace sondrel::platform
