// Where a call from a page goes. The layer's own commands ("core:…") are
// checked against the window's capabilities and answered here; every other
// name goes to the application's invoke handler, which answers the call or
// reports that it does not know the name ("Command {} not found").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "webview/access_control.hpp"
#include "webview/app.hpp"
#include "webview/event_listeners.hpp"
#include "webview/invocation.hpp"
#include "webview/page_call.hpp"

namespace sondrel::webview {

// Returns true when it handled the call (and has answered it or will), false
// for a name it does not know; it must leave the responder in the
// invocation in that case.
using InvokeHandler = std::function<bool(Invocation&)>;

struct CallRoute {
    App& app;
    const std::vector<Capability>& capabilities;
    const InvokeHandler& invoke_handler;
    // The listeners of the calling page.
    EventListeners& listeners;
};

void route_page_call(PageCall call, const std::string& window_label, const PageConnection& page,
                     const CallRoute& route);

}  // namespace sondrel::webview
