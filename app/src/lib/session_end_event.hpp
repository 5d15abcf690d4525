// The page hears when the service has ended the user's session (a refused
// refresh, a 401 that a refresh could not mend), whichever command found
// it: the event "session-ended", with null for its payload, to the page of
// the main window (the only one with the bridge). The page then shows the
// user signed out, with the sign-in form, without reading the session
// again. The user's own sign-out sends nothing: the page asked for it.
#pragma once

#include "webview/app.hpp"

namespace sondrel {

inline constexpr const char* kSessionEndedEvent = "session-ended";

// Has the registered AuthState tell the page through `app`, which outlives
// it. Without an AuthState nothing is wired.
void send_session_end_to_page(webview::App& app);

}  // namespace sondrel
