// The system error text: the operating system's description of an error
// number followed by " (os error N)". Messages that carry a system error
// insert it unchanged.
#pragma once

#include <string>

namespace sondrel {

std::string os_error_text(int error_number);

// os_error_text(errno), read at the call.
std::string last_os_error_text();

}  // namespace sondrel
