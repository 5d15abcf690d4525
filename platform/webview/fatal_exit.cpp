/*
 * Two exits that flush the stdio buffers and then call _exit, which skips destructors and atexit
 * handlers.
 */
#include "webview/fatal_exit.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace sondrel::webview {

void fatal_exit(std::string_view message) {
    std::string line(message);
    line += '\n';
    // stdout is flushed first, so its pending output appears before the fatal message.
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    _exit(1);
}

void quick_exit_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

}  // namespace sondrel::webview
