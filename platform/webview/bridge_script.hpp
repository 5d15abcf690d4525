// The script that gives a page its bridge to the back end, injected at the
// start of every document of a window that has the bridge. It defines
//   window.sondrel.invoke(command, args = {}) -> Promise
//   window.sondrel.listen(event, handler)     -> Promise of an unlisten function
//   new window.sondrel.Channel()              (an argument value; .onmessage)
// and receives the back end's messages through window.__sondrelBridge.
#pragma once

#include <string_view>

namespace sondrel::webview {

// The name under which the page posts its calls
// (window.webkit.messageHandlers.sondrel).
inline constexpr const char* kMessageHandlerName = "sondrel";

std::string_view bridge_script();

}  // namespace sondrel::webview
