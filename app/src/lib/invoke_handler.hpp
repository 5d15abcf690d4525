// The application's own commands: every call of the page that is not one of
// the webview layer's built-ins arrives here. The handler answers the calls
// it knows and returns false for any other name, which the layer then
// rejects with "Command {} not found".
#pragma once

#include "webview/invocation.hpp"

namespace sondrel {

bool invoke_handler(webview::Invocation& invocation);

}  // namespace sondrel
