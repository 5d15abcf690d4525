#include "links/pseudo_terminal.hpp"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sondrel::links::testing {

PseudoTerminal::PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slave_path_ = name;
    // Nobody reads a slave that no link holds open: writes to it are dropped
    // once its buffer is full rather than blocking the instrument's thread.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    close_master();
    if (slave_ >= 0) ::close(slave_);
}

bool PseudoTerminal::write_to_link(const std::string& bytes) const {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(master_, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void PseudoTerminal::close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace sondrel::links::testing
