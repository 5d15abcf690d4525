// The script that gives a page its bridge to the back end, injected at the
// start of every document of a window that has the bridge. It defines
//   window.sondrel.invoke(command, args = {}) -> Promise
//   window.sondrel.listen(event, handler)     -> Promise of an unlisten function
//   new window.sondrel.Channel()              (an argument value; .onmessage)
// and receives the back end's messages through window.__sondrelBridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sondrel::webview {

// The name under which the page posts its calls
// (window.webkit.messageHandlers.sondrel).
inline constexpr const char* kMessageHandlerName = "sondrel";

// Every frame of a view can post to its message handler, also a frame of
// another origin inside the page. So each window's bridge puts a key of its
// own before every call it posts; the key lives only inside the bridge
// script of the window's top document, where other frames cannot read it.
std::string new_call_key();

// The bridge script for a window whose calls carry `call_key`.
std::string bridge_script(std::string_view call_key);

// The call text of a posted message that starts with `call_key`; nothing
// for a message without it (posted by some other frame).
std::optional<std::string_view> call_text_with_key(std::string_view posted,
                                                   std::string_view call_key);

}  // namespace sondrel::webview
