// Opens a serial device the way an NMEA instrument needs it: raw 8N1 at a
// given rate, for this process alone, with reads that never wait longer
// than the link's read time-out.
//
// The open itself must not block (a port without carrier would wait for
// one), nor make the device our controlling terminal. Exclusive use takes
// two locks: TIOCEXCL refuses other opens, except by root, which it does
// not stop; an flock held for the life of the port catches those too. Rate
// 0 keeps the speed the device has: writing B0 would hang the line up.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "links/serial/serial_ports.hpp"

namespace sondrel::links {

// Rates outside 300 to 4,000,000 (other than 0) are refused; rates without a
// B-constant are set through termios2.
Result<std::unique_ptr<SerialPort>> open_serial_port(const std::string& path, std::uint32_t baud,
                                                     std::chrono::milliseconds read_timeout);

// The user's text for a failed open of `path` with the given errno.
std::string serial_open_error_text(const std::string& path, int error_number);

}  // namespace sondrel::links
