// A pseudo-terminal pair for the serial tests: the slave stands in for the
// device a link opens by path, the master for the instrument at the other
// end of the cable. The line settings a link gives the slave are read back
// through the master, as the kernel keeps one set for the pair.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel::links::testing {

class PseudoTerminal {
public:
    // Throws when no pair can be made.
    PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    const std::string& slave_path() const { return slave_path_; }
    int master() const { return master_; }
    // The slave descriptor made with the pair; kept open so that the line
    // settings survive the link's own opens and closes.
    int slave() const { return slave_; }

    // Writes every byte to the master (towards the link); false on failure,
    // also when the slave's buffer is full.
    bool write_to_link(const std::string& bytes) const;
    // Closes the master: the slave is hung up, as when a cable is pulled.
    void close_master();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};

// The line settings of a terminal as the serial code leaves them.
struct LineSettings {
    std::uint32_t rate = 0;        // output rate in bits per second
    bool rate_by_constant = false;  // set through a B-constant, not BOTHER
    bool eight_bits = false;
    bool parity = false;
    bool two_stop_bits = false;
    bool canonical = false;
    bool echo = false;
    bool cr_to_nl = false;
    bool output_processing = false;
    bool modem_lines_ignored = false;  // CLOCAL
    bool receiver_on = false;          // CREAD
};

// The settings of the terminal behind `fd` (a master reads its slave's).
LineSettings read_line_settings(int fd);

// Puts a terminal in the state a terminal program leaves behind: cooked
// input, echo, output processing, even parity, two stop bits, at `rate`.
void set_cooked_settings(int fd, std::uint32_t rate);

}  // namespace sondrel::links::testing
