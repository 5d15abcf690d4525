/*
 * Sets the web process's script collector option unless the environment already has one.
 */
#include "webview/web_process_environment.hpp"

#include <cstdlib>

namespace sondrel::webview {

void set_web_process_environment() {
    setenv(kScriptCollectorOption, kScriptCollectorValue, 0);
}

}  // namespace sondrel::webview
