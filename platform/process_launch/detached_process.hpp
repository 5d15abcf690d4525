// Starting a program that the application neither waits for nor talks to,
// such as the desktop's opener of addresses in the user's browser.
//
// The program is found on PATH and started without a shell, so an argument
// is handed over as one argument whatever bytes it holds. The child gets
// /dev/null as its standard streams and none of this process's other
// descriptors: a browser started this way must not keep the application's
// sockets, database files or pipes open for the rest of its life. The
// child is reaped by a GLib child watch when it ends, so no zombie is left
// behind and no thread of ours waits for it.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"

namespace sondrel::platform {

// The error is the system's text for why the program could not be started
// ("No such file or directory (os error 2)").
Status start_detached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace sondrel::platform
