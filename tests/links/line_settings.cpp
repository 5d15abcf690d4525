// termios2 shows the rate of a terminal whatever way it was set; the
// kernel's header cannot share a file with <pty.h>, hence this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <stdexcept>

#include "links/pseudo_terminal.hpp"

namespace sondrel::links::testing {

// Reads the line through TCGETS2 and reduces each flag of interest to a boolean. The rate comes
// from c_ospeed, which holds the actual number. rate_by_constant is false only when the CBAUD
// field holds BOTHER, meaning the rate was given as a plain number.
LineSettings read_line_settings(int fd) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0) throw std::runtime_error("TCGETS2 failed");
    LineSettings line;
    line.rate = settings.c_ospeed;
    line.rate_by_constant = (settings.c_cflag & CBAUD) != BOTHER;
    line.eight_bits = (settings.c_cflag & CSIZE) == CS8;
    line.parity = (settings.c_cflag & PARENB) != 0;
    line.two_stop_bits = (settings.c_cflag & CSTOPB) != 0;
    line.canonical = (settings.c_lflag & ICANON) != 0;
    line.echo = (settings.c_lflag & ECHO) != 0;
    line.cr_to_nl = (settings.c_iflag & ICRNL) != 0;
    line.output_processing = (settings.c_oflag & OPOST) != 0;
    line.modem_lines_ignored = (settings.c_cflag & CLOCAL) != 0;
    line.receiver_on = (settings.c_cflag & CREAD) != 0;
    return line;
}

// Turns on canonical mode, echo, CR-to-NL, output processing, parity and two stop bits, clears
// CLOCAL, and sets an arbitrary rate. Throws if either ioctl fails.
void set_cooked_settings(int fd, std::uint32_t rate) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0) throw std::runtime_error("TCGETS2 failed");
    settings.c_lflag |= ICANON | ECHO;
    settings.c_iflag |= ICRNL;
    settings.c_oflag |= OPOST;
    // Both the output rate field and its input copy, shifted up by IBSHIFT, are cleared, so no
    // earlier rate constant survives before BOTHER is set.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CLOCAL);
    settings.c_cflag |= PARENB | CSTOPB | BOTHER;
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    if (::ioctl(fd, TCSETS2, &settings) != 0) throw std::runtime_error("TCSETS2 failed");
}

}  // namespace sondrel::links::testing
