// Options every socket of the links sets the same way, whatever its kind.
#pragma once

#include <chrono>

namespace sondrel::links {

// The receive time-out of any socket: 0 or the errno of the failure. A zero
// duration would mean "block for ever", so it is raised to one microsecond.
int set_receive_timeout(int fd, std::chrono::milliseconds timeout);

}  // namespace sondrel::links
