// Restarting the application (after an update has replaced it): a new
// process of the installed program, with the arguments this one got.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"

namespace sondrel::webview {

// The installed program: /proc/self/exe as it was when this process
// started, so also when the file was replaced or its folder swapped for a
// new one while this process ran.
Result<std::string> installed_program_path();

// This process's arguments, argv[0] first.
Result<std::vector<std::string>> current_arguments();

// Starts the installed program with the current arguments and environment
// as a new process; does not wait for it.
Status start_program_again();

}  // namespace sondrel::webview
