#include "links/durable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "text/os_error.hpp"

namespace sondrel::links {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that an error of close (a delayed write error on some
    // file systems) is seen; the destructor then has nothing to do.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Error{last_os_error_text()};
        }
        if (written == 0) return Error{"failed to write whole buffer"};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

int fsync_to_disk(int fd) { return ::fsync(fd); }

Status replace_file_durably(const std::filesystem::path& path, const std::filesystem::path& temp_path,
                            std::string_view bytes, SyncToDisk sync_file) {
    {
        Fd file(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (file.get() < 0) return Error{last_os_error_text()};
        if (Status written = write_all(file.get(), bytes); !written) return written;
        if (sync_file(file.get()) != 0) return Error{last_os_error_text()};
        if (file.close() != 0) return Error{last_os_error_text()};
    }
    if (::rename(temp_path.c_str(), path.c_str()) != 0) return Error{last_os_error_text()};
    // The new name is in place; forcing the directory makes the rename itself
    // survive a power cut. A directory that cannot be synced (some file
    // systems refuse it) leaves the file as durable as the system makes it,
    // and the save has happened, so that failure is not reported.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) sync_file(dir.get());
    return {};
}

FileRead read_whole_file(const std::filesystem::path& path) {
    FileRead result;
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        result.error = errno;
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            result.bytes.clear();
            return result;
        }
        if (got == 0) return result;
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace sondrel::links
