#include "webview/web_process_environment.hpp"

#include <cstdlib>
#include <string>

namespace sondrel::webview {

void set_web_process_environment() {
    const std::string name(kScriptCollectorOption);
    const std::string value(kScriptCollectorValue);
    setenv(name.c_str(), value.c_str(), 0);
}

}  // namespace sondrel::webview
