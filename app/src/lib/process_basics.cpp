#include "lib/process_basics.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace sondrel {

namespace {

void reopen_if_closed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // Without even /dev/null nothing can be trusted to land where it should.
    if (opened < 0) std::abort();
    if (opened != fd) {
        if (dup2(opened, fd) < 0) std::abort();
        close(opened);
    }
}

}  // namespace

void prepare_process_basics() {
    std::signal(SIGPIPE, SIG_IGN);
    reopen_if_closed(STDIN_FILENO);
    reopen_if_closed(STDOUT_FILENO);
    reopen_if_closed(STDERR_FILENO);
}

}  // namespace sondrel
