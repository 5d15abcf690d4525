// Ends the process at once after a broken invariant or a failed start-up
// step. Nothing is unwound and no destructor runs: threads that are still
// working must not see objects torn down under them, and the stores recover
// through their write-ahead logs at the next start.
#pragma once

#include <string_view>

namespace sondrel::webview {

// Writes `message` and a line break to standard error, then ends the
// process with exit status 1.
[[noreturn]] void fatal_exit(std::string_view message);

// Flushes the standard streams and ends the process with `code` without
// running destructors or exit handlers.
[[noreturn]] void quick_exit_process(int code);

}  // namespace sondrel::webview
