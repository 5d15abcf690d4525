// Serves the application's pages through its own URI scheme. WebKit asks on
// the main thread; the answer is produced on a worker thread (decompressing
// a large asset must not stall the window) and the request is finished back
// on the main thread, where WebKit expects it.
#pragma once

#include <webkit2/webkit2.h>

#include "webview/app_builder.hpp"

namespace sondrel::webview {

// Registers the scheme "sondrel" on `context`, answered by `serve`.
void register_app_scheme(WebKitWebContext* context, SchemeHandler serve);

}  // namespace sondrel::webview
