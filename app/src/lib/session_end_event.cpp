/*
 * Wires the AuthState's session_ended hook to emit the event through the app, capturing only a
 * pointer to it.
 */
#include "lib/session_end_event.hpp"

#include <nlohmann/json.hpp>

#include "sondrel_auth/auth_state.hpp"

namespace sondrel {

void send_session_end_to_page(webview::App& app) {
    const auto auth = app.state<AuthState>();
    if (!auth) return;
    webview::App* owner = &app;
    auth->session_ended.set([owner] { owner->emit(kSessionEndedEvent, nullptr); });
}

}  // namespace sondrel
