// The application's own commands: every call of the page that is not one of
// the webview layer's built-ins arrives here. The handler answers the calls
// it knows and returns false for any other name, which the layer then
// rejects with "Command {} not found".
#pragma once

#include <string_view>
#include <vector>

#include "webview/invocation.hpp"

namespace sondrel {

bool invoke_handler(webview::Invocation& invocation);

// The names the handler answers, in no particular order.
std::vector<std::string_view> command_names();

}  // namespace sondrel
